// @ts-check
// The players of listing files as the page's table shows them: the orders
// of the listings given, the same rules applied where a listing is
// missing, the filters, and files refused with the reason.
import assert from 'node:assert/strict';
import test from 'node:test';

import { kEndMark } from './listing_reader.mjs';
import { isListingName, resultsOf, shownPlayers } from './results.mjs';

/** @typedef {[string, number, number, number]} Player name, Elo, Kalv, games */

/** A listing of these players in this order, as the program writes it. */
function listing(/** @type {Player[]} */ players) {
  const n = (/** @type {number} */ v) => String(v).padStart(5, ' ');
  /** @type {number[]} */
  const bytes = [];
  for (const [name, elo, kalv, games] of players) {
    const nameBytes = Array.from(new TextEncoder().encode(name));
    while (nameBytes.length < 25) nameBytes.push(32);
    const figures = `${n(elo)} ${n(kalv)} ${n(kalv - elo)} ${n(games)} `;
    bytes.push(13, 10, 32, ...nameBytes, 32, ...Array.from(figures, (c) => c.charCodeAt(0)));
  }
  return Uint8Array.from([...bytes, kEndMark]);
}

// Zoe and Al have one Elo; Zoe came first in the games, so the Elo listing
// has her first, which no sort of the name order gives.
/** @type {Player} */
const zoe = ['Zoe', 1800, 2000, 3];
/** @type {Player} */
const al = ['Al', 1800, 1900, 3];
/** @type {Player} */
const bo = ['Bo', 2100, 2000, 1];
/** @type {Player} */
const cy = ['Cy', 0, 2200, 5];
const run = {
  'kalv-alphab.txt': listing([al, bo, cy, zoe]),
  'kalv-elo.txt': listing([bo, zoe, al, cy]),
  'kalv-kalv.txt': listing([cy, zoe, bo, al]),
  'kalv-diff.txt': listing([cy, zoe, al, bo]),
};
const files = (/** @type {string[]} */ given) => given.map((name) => ({ name, bytes: run[name] }));

/** The names in an order of the results. */
function names(/** @type {any} */ results, /** @type {ArrayLike<number>} */ order) {
  return Array.from(order, (i) => results.players[i].name);
}

test('with the four listings, each column sorts as its listing does', () => {
  const results = resultsOf(files(Object.keys(run)));
  assert.ok('players' in results);
  assert.deepEqual(names(results, results.orders.player), ['Al', 'Bo', 'Cy', 'Zoe']);
  assert.deepEqual(names(results, results.orders.elo), ['Bo', 'Zoe', 'Al', 'Cy']);
  assert.deepEqual(names(results, results.orders.kalv), ['Cy', 'Zoe', 'Bo', 'Al']);
  assert.deepEqual(names(results, results.orders.diff), ['Cy', 'Zoe', 'Al', 'Bo']);
  assert.deepEqual(names(results, results.orders.games), ['Cy', 'Al', 'Zoe', 'Bo']);
  assert.deepEqual(results.players[0].row.games, 3);
});

test('a listing missing: its rule on the order of the first file, equal keys in that order', () => {
  for (const [given, elo] of [
    [['kalv-alphab.txt'], ['Bo', 'Al', 'Zoe', 'Cy']],
    [
      ['kalv-kalv.txt', 'kalv-alphab.txt'],
      ['Bo', 'Zoe', 'Al', 'Cy'],
    ],
  ]) {
    const results = resultsOf(files(given));
    assert.ok('players' in results, given.join(' '));
    assert.deepEqual(names(results, results.orders.elo), elo, given.join(' '));
    assert.deepEqual(names(results, results.orders.player), ['Al', 'Bo', 'Cy', 'Zoe'], given.join(' '));
    assert.deepEqual(names(results, results.orders.diff).slice(0, 1), ['Cy'], given.join(' '));
  }
  // The name order from the name rule alone: unsigned bytes, so "Zoe" before "al".
  const mixed = resultsOf([{ name: 'kalv-elo.txt', bytes: listing([['al', 1, 1, 1], zoe, ['Ä', 1, 1, 1]]) }]);
  assert.ok('players' in mixed);
  assert.deepEqual(names(mixed, mixed.orders.player), ['Zoe', 'al', 'Ä']);
});

test('files that are not listings of one run are refused, saying why', () => {
  const cases = [
    [[], /one to four/],
    [[...files(Object.keys(run)), ...files(['kalv-elo.txt'])], /one to four/],
    [[{ name: 'kalv-elo.txt', bytes: Uint8Array.of(137, 80, 78, 71) }], /kalv-elo\.txt is not a listing: its length/],
    [[files(['kalv-elo.txt'])[0], { name: 'kalv-kalv.txt', bytes: listing([al, bo, cy]) }], /not of one run/],
    [
      [files(['kalv-elo.txt'])[0], { name: 'kalv-kalv.txt', bytes: listing([al, bo, cy, ['Zoe', 1800, 2001, 3]]) }],
      /not of one run/,
    ],
  ];
  for (const [given, reason] of cases) {
    const results = resultsOf(/** @type {any} */ (given));
    assert.ok('error' in results);
    assert.match(results.error, /** @type {RegExp} */ (reason));
  }
  const empty = resultsOf([{ name: 'kalv-alphab.txt', bytes: Uint8Array.of(kEndMark) }]);
  assert.ok('players' in empty);
  assert.equal(empty.players.length, 0);
});

test('the view: its order or the reverse, names holding a text, a least number of games', () => {
  const results = resultsOf([...files(['kalv-alphab.txt', 'kalv-elo.txt'])]);
  assert.ok('players' in results);
  const view = { column: /** @type {const} */ ('elo'), reversed: false, name: '', minGames: 0 };
  assert.deepEqual(names(results, shownPlayers(results, view)), ['Bo', 'Zoe', 'Al', 'Cy']);
  assert.deepEqual(names(results, shownPlayers(results, { ...view, reversed: true })), ['Cy', 'Al', 'Zoe', 'Bo']);
  assert.deepEqual(names(results, shownPlayers(results, { ...view, minGames: 3 })), ['Zoe', 'Al', 'Cy']);
  assert.deepEqual(names(results, shownPlayers(results, { ...view, name: ' o ' })), ['Bo', 'Zoe']);
  assert.deepEqual(names(results, shownPlayers(results, { ...view, name: 'ZO', minGames: 4 })), []);
  // Names are matched as they read: a UTF-8 name by its letters, any case.
  const utf8 = resultsOf([{ name: 'kalv-alphab.txt', bytes: listing([['Løvoll, Kåre', 1, 1, 1], al]) }]);
  assert.ok('players' in utf8);
  assert.deepEqual(names(utf8, shownPlayers(utf8, { ...view, column: 'player', name: 'KÅRE' })), ['Løvoll, Kåre']);
});

test('listing file names', () => {
  for (const [name, is] of [
    ['kalv-alphab.txt', true],
    ['KALV-ELO.TXT', true],
    ['kalv-diff (1).txt', true],
    ['kalv-.txt', true],
    ['club.pgn', false],
    ['kalv-elo.txt.gz', false],
    ['my kalv-elo.txt', false],
  ]) {
    assert.equal(isListingName(/** @type {string} */ (name)), is, String(name));
  }
});
