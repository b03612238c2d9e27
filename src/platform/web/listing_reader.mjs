// @ts-check
// Reading a listing file back: the bytes the program writes for each player
// (CR LF, the mark column's blank, the 25 bytes of the name, then Elo, Kalv,
// Diff and Games, each five positions of digits right-aligned and a blank
// after it: 53 bytes a player), the players back to back and the end mark
// 0x1A after the last. A file of any other shape is not a listing, and
// reading it says where it is not: the page refuses it with that reason.
// Four listings of one run hold the same players, each in its own order;
// `playersOfListings` checks that and gives the players once, in the order
// of the first listing given, with each listing's order of them.

/** The bytes of one player's line, and of the end mark. */
export const kRecordBytes = 53;
const kNameBytes = 25;
export const kEndMark = 0x1a;

/**
 * @typedef {{ name: Uint8Array, elo: number, kalv: number, diff: number, games: number }} ListingRow
 *   name: the 25 bytes as the listing holds them, trailing blanks included (a
 *   view of the listing's bytes)
 * @typedef {{ rows: ListingRow[] } | { error: string }} ListingRead
 */

/** Where the five numbers stand in a line (from 0), each five positions wide. */
const kNumberAt = Object.freeze({ elo: 29, kalv: 35, diff: 41, games: 47 });
/** Where the blanks after the columns stand. */
const kBlanksAt = Object.freeze([28, 34, 40, 46, 52]);

/**
 * The value of a number's five positions as the program writes it: blanks,
 * an optional "-", and digits without a leading zero (or "0" alone). Null
 * for any other bytes.
 * @param {Uint8Array} bytes
 * @param {number} at
 * @returns {number | null}
 */
function numberAt(bytes, at) {
  const end = at + 5;
  let i = at;
  while (i < end && bytes[i] === 32) ++i;
  const negative = i < end && bytes[i] === 45;
  if (negative) ++i;
  if (i === end || (bytes[i] === 48 && (negative || i + 1 < end))) return null;
  let value = 0;
  for (; i < end; ++i) {
    const digit = bytes[i] - 48;
    if (digit < 0 || digit > 9) return null;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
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
    const where = () => `line ${rows.length + 1}`;
    if (bytes[at] !== 13 || bytes[at + 1] !== 10 || bytes[at + 2] !== 32) {
      return { error: `${where()} does not begin with CR LF and a blank` };
    }
    for (const blank of kBlanksAt) {
      if (bytes[at + blank] !== 32) return { error: `${where()} has no blank after a column` };
    }
    const elo = numberAt(bytes, at + kNumberAt.elo);
    const kalv = numberAt(bytes, at + kNumberAt.kalv);
    const diff = numberAt(bytes, at + kNumberAt.diff);
    const games = numberAt(bytes, at + kNumberAt.games);
    if (elo === null || kalv === null || diff === null || games === null) {
      const field = elo === null ? 'elo' : kalv === null ? 'kalv' : diff === null ? 'diff' : 'games';
      return { error: `${where()} holds no number as its ${field}` };
    }
    rows.push({ name: bytes.subarray(at + 3, at + 3 + kNameBytes), elo, kalv, diff, games });
  }
  return { rows };
}

/**
 * Where each name and its figures stand in a list of rows, packed: the
 * names end to end and the figures four numbers a row, in a table open by
 * the names' hash, probed in turn. The other listings look their rows up
 * in an order of their own, so a lookup reads one place in the packed
 * names, not a row object and then its bytes (a Map of strings made from
 * the bytes costs seconds for 300,000 players in a page; this, a tenth of
 * one).
 */
class RowIndex {
  /** @param {ListingRow[]} rows */
  constructor(rows) {
    this.names = new Uint8Array(rows.length * kNameBytes);
    this.figures = new Int32Array(rows.length * 4);
    rows.forEach((row, i) => {
      this.names.set(row.name, i * kNameBytes);
      this.figures.set([row.elo, row.kalv, row.diff, row.games], i * 4);
    });
    let size = 16;
    while (size < rows.length * 2) size *= 2;
    /** @type {number} */
    this.mask = size - 1;
    this.slots = new Int32Array(size).fill(-1);
    this.unique = true;
    for (let i = 0; i < rows.length; ++i) {
      const slot = this.slotOf(rows[i].name);
      if (this.slots[slot] >= 0) this.unique = false;
      else this.slots[slot] = i;
    }
  }

  /**
   * The slot of a name: where it stands, or the free one it would take.
   * @param {Uint8Array} name
   * @returns {number}
   */
  slotOf(name) {
    let hash = 2166136261;
    for (let k = 0; k < kNameBytes; ++k) hash = Math.imul(hash ^ name[k], 16777619);
    for (let /** @type {number} */ slot = hash & this.mask; ; slot = (slot + 1) & this.mask) {
      const i = this.slots[slot];
      if (i < 0) return slot;
      let k = 0;
      const at = i * kNameBytes;
      while (k < kNameBytes && this.names[at + k] === name[k]) ++k;
      if (k === kNameBytes) return slot;
    }
  }

  /**
   * Where a row with this name and these figures stands, or -1.
   * @param {ListingRow} row
   */
  find(row) {
    const i = this.slots[this.slotOf(row.name)];
    if (i < 0) return -1;
    const f = this.figures;
    const at = i * 4;
    return f[at] === row.elo && f[at + 1] === row.kalv && f[at + 2] === row.diff && f[at + 3] === row.games ? i : -1;
  }
}

/**
 * The players of listings of one run: those of the first, and for each
 * listing where each of its rows stands in the first, when every listing
 * holds the same players with the same figures. Null when they do not.
 * @param {ListingRow[][]} listings
 * @returns {{ rows: ListingRow[], positions: Uint32Array[] } | null}
 */
export function playersOfListings(listings) {
  if (listings.length === 0) return { rows: [], positions: [] };
  const first = listings[0];
  const index = new RowIndex(first);
  if (!index.unique) return null;
  // The first listing's rows stand where they are.
  /** @type {Uint32Array[]} */
  const positions = [Uint32Array.from(first, (_, i) => i)];
  for (const listing of listings.slice(1)) {
    if (listing.length !== first.length) return null;
    const position = new Uint32Array(listing.length);
    const seen = new Uint8Array(listing.length);
    for (let j = 0; j < listing.length; ++j) {
      const row = listing[j];
      const i = index.find(row);
      if (i < 0 || seen[i]) return null;
      seen[i] = 1;
      position[j] = i;
    }
    positions.push(position);
  }
  return { rows: first, positions };
}
