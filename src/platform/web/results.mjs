// @ts-check
// The players of a run's listings as the page's table shows them: read from
// one to four listing files (the run's own, or files the user opens from
// the Linux or Windows program), each player once with its name decoded
// for reading, and the table's orders. Sorting by Player, Elo, Kalv or Diff
// gives the order of the listing that sorts so (kalv-alphab, kalv-elo,
// kalv-kalv, kalv-diff) where that listing is among the files; where it is
// not, the same rule is applied to the players in the order of the first
// file, equal keys keeping that order, as the listing keeps its own. Games
// sorts most games first, equal counts in name order. A second sort by the
// same column reverses the order. The filters keep the players whose name
// holds a text (without regard to case) and who played at least a number of
// games.

import { nameText } from './name_text.mjs';
import { playersOfListings, readListing } from './listing_reader.mjs';

/**
 * @typedef {import('./listing_reader.mjs').ListingRow} ListingRow
 * @typedef {'player' | 'elo' | 'kalv' | 'diff' | 'games'} Column
 * @typedef {{ name: string, bytes: Uint8Array }} ListingFile
 * @typedef {{ name: string, folded: string, row: ListingRow }} Player
 * @typedef {{ players: Player[], orders: Record<Column, Uint32Array>, files: string[] }} Results
 * @typedef {{ column: Column, reversed: boolean, name: string, minGames: number }} View
 */

/** The columns in the table's order. */
export const kColumns = /** @type {const} */ (['player', 'elo', 'kalv', 'diff', 'games']);

/** The listing that sorts by each column, by the start of its file name. */
const kListingOf = /** @type {Record<Column, string | null>} */ ({
  player: 'kalv-alphab',
  elo: 'kalv-elo',
  kalv: 'kalv-kalv',
  diff: 'kalv-diff',
  games: null,
});

/**
 * Whether a file's name is that of a listing: kalv-, anything, .txt (a
 * browser's download of a second copy adds " (1)" before the end).
 * @param {string} name
 */
export function isListingName(name) {
  return /^kalv-.*\.txt$/i.test(name);
}

/**
 * The unsigned comparison of two names' bytes, as the name listing sorts.
 * @param {Uint8Array} a
 * @param {Uint8Array} b
 */
function compareBytes(a, b) {
  for (let i = 0; i < Math.min(a.length, b.length); ++i) {
    if (a[i] !== b[i]) return a[i] - b[i];
  }
  return a.length - b.length;
}

/**
 * The sort of each column's listing: name ascending; Elo, Kalv and Kalv -
 * Elo descending.
 * @type {Record<Column, (a: ListingRow, b: ListingRow) => number>}
 */
const kRules = {
  player: (a, b) => compareBytes(a.name, b.name),
  elo: (a, b) => b.elo - a.elo,
  kalv: (a, b) => b.kalv - a.kalv,
  diff: (a, b) => b.kalv - b.elo - (a.kalv - a.elo),
  games: (a, b) => b.games - a.games,
};

/**
 * The players of listing files, or why they cannot be shown.
 * @param {ListingFile[]} files one to four
 * @returns {Results | { error: string }}
 */
export function resultsOf(files) {
  if (files.length === 0 || files.length > 4) return { error: 'Open one to four listing files.' };
  /** @type {ListingRow[][]} */
  const listings = [];
  for (const file of files) {
    const read = readListing(file.bytes);
    if ('error' in read) return { error: `${file.name} is not a listing: ${read.error}.` };
    listings.push(read.rows);
  }
  const same = playersOfListings(listings);
  if (!same) return { error: `These listings are not of one run: they do not hold the same players.` };
  const rows = same.rows;
  const players = rows.map((row) => {
    const name = nameText(row.name);
    return { name, folded: name.toLowerCase(), row };
  });
  const orders = /** @type {Record<Column, Uint32Array>} */ ({});
  /** @param {Column} column */
  const orderBy = (column) => {
    const listing = kListingOf[column];
    const file = listing === null ? -1 : files.findIndex((f) => f.name.toLowerCase().startsWith(listing));
    if (file >= 0) return same.positions[file];
    const base = column === 'games' ? Array.from(orders.player) : rows.map((_, i) => i);
    return Uint32Array.from(base.sort((a, b) => kRules[column](rows[a], rows[b])));
  };
  for (const column of kColumns) orders[column] = orderBy(column);
  return { players, orders, files: files.map((f) => f.name) };
}

/**
 * The players the table shows, by their index, in the view's order.
 * @param {Results} results
 * @param {View} view
 * @returns {Uint32Array}
 */
export function shownPlayers(results, view) {
  const order = results.orders[view.column];
  const wanted = view.name.trim().toLowerCase();
  const shown = new Uint32Array(order.length);
  let count = 0;
  for (let k = 0; k < order.length; ++k) {
    const i = order[view.reversed ? order.length - 1 - k : k];
    const player = results.players[i];
    if (player.row.games < view.minGames) continue;
    if (wanted && !player.folded.includes(wanted)) continue;
    shown[count++] = i;
  }
  return shown.subarray(0, count);
}
