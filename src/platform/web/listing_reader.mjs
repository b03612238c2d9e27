// @ts-check
// Reading a listing file back: the bytes the program writes for each player
// (CR LF, the mark column's blank, the 25 bytes of the name, then Elo, Kalv,
// Diff and Games, each five positions of digits right-aligned and a blank
// after it: 53 bytes a player), the players back to back and the end mark
// 0x1A after the last. A file of any other shape is not a listing, and
// reading it says where it is not: the page refuses it with that reason.
// Four listings of one run hold the same players, each in its own order;
// `playersOfListings` checks that and gives the players once, in the order
// of the first listing given.

/** The bytes of one player's line, and of the end mark. */
export const kRecordBytes = 53;
export const kEndMark = 0x1a;

/**
 * @typedef {{ name: Uint8Array, elo: number, kalv: number, diff: number, games: number }} ListingRow
 *   name: the 25 bytes as the listing holds them, trailing blanks included
 * @typedef {{ rows: ListingRow[] } | { error: string }} ListingRead
 */

/** Where the five numbers stand in a line (from 0), each five positions wide. */
const kNumberAt = Object.freeze({ elo: 29, kalv: 35, diff: 41, games: 47 });

/**
 * The value of a number's five positions as the program writes it: blanks,
 * an optional "-", and digits without a leading zero (or "0" alone). Null
 * for any other bytes.
 * @param {Uint8Array} bytes
 * @param {number} at
 * @returns {number | null}
 */
function numberAt(bytes, at) {
  const text = String.fromCharCode(...bytes.subarray(at, at + 5));
  const match = /^ *(-?)([1-9][0-9]*|0)$/.exec(text);
  if (!match || (match[1] === '-' && match[2] === '0')) return null;
  return Number(match[1] + match[2]);
}

/**
 * Reads a listing's bytes.
 * @param {Uint8Array} bytes
 * @returns {ListingRead}
 */
export function readListing(bytes) {
  if (bytes.length % kRecordBytes !== 1 || bytes[bytes.length - 1] !== kEndMark) {
    return { error: `its length is not a whole number of ${kRecordBytes}-byte lines and the end mark` };
  }
  /** @type {ListingRow[]} */
  const rows = [];
  for (let at = 0; at + kRecordBytes < bytes.length; at += kRecordBytes) {
    const line = bytes.subarray(at, at + kRecordBytes);
    const where = `line ${rows.length + 1}`;
    if (line[0] !== 13 || line[1] !== 10 || line[2] !== 32) {
      return { error: `${where} does not begin with CR LF and a blank` };
    }
    for (const blank of [28, 34, 40, 46, 52]) {
      if (line[blank] !== 32) return { error: `${where} has no blank after a column` };
    }
    const numbers = /** @type {Record<keyof typeof kNumberAt, number>} */ ({});
    for (const [field, position] of Object.entries(kNumberAt)) {
      const value = numberAt(line, position);
      if (value === null) return { error: `${where} holds no number as its ${field}` };
      numbers[/** @type {keyof typeof kNumberAt} */ (field)] = value;
    }
    rows.push({ name: line.slice(3, 28), ...numbers });
  }
  return { rows };
}

/**
 * A row's bytes as a key: the name, which no two players share, and the
 * figures.
 * @param {ListingRow} row
 */
function rowKey(row) {
  return `${Array.from(row.name).join(',')}|${row.elo}|${row.kalv}|${row.diff}|${row.games}`;
}

/**
 * The players of listings of one run: those of the first, when every
 * listing holds the same players with the same figures. Null when they do
 * not.
 * @param {ListingRow[][]} listings
 * @returns {ListingRow[] | null}
 */
export function playersOfListings(listings) {
  if (listings.length === 0) return [];
  const first = listings[0];
  const keys = new Set(first.map(rowKey));
  if (keys.size !== first.length) return null;
  for (const other of listings.slice(1)) {
    if (other.length !== first.length || !other.every((row) => keys.has(rowKey(row)))) return null;
  }
  return first;
}
