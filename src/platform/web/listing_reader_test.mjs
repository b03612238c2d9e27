// @ts-check
// Listing files read back: the program's 53-byte lines and the end mark,
// and anything else refused with the reason; four listings of one run hold
// the same players.
import assert from 'node:assert/strict';
import test from 'node:test';

import { kEndMark, playersOfListings, readListing } from './listing_reader.mjs';

/** A line as the program writes it. */
function line(/** @type {string} */ name, /** @type {number[]} */ figures) {
  const n = (/** @type {number} */ v) => String(v).padStart(5, ' ');
  return `\r\n ${name.padEnd(25, ' ')} ${figures.map(n).join(' ')} `;
}
const bytesOf = (/** @type {string} */ text) => Uint8Array.from([...text].map((c) => c.charCodeAt(0)));
const listing = (/** @type {string[]} */ lines) => Uint8Array.from([...bytesOf(lines.join('')), kEndMark]);

test('a listing gives its rows in its order', () => {
  const read = readListing(listing([line('Zhou', [2100, 2500, 400, 3]), line('de Vries', [0, -400, -400, 1])]));
  assert.ok('rows' in read);
  assert.equal(read.rows.length, 2);
  assert.equal(String.fromCharCode(...read.rows[0].name), 'Zhou'.padEnd(25, ' '));
  assert.deepEqual(
    read.rows.map(({ elo, kalv, diff, games }) => [elo, kalv, diff, games]),
    [
      [2100, 2500, 400, 3],
      [0, -400, -400, 1],
    ],
  );
  assert.deepEqual(readListing(Uint8Array.of(kEndMark)), { rows: [] });
});

test('what is not a listing is refused with its reason', () => {
  const good = line('Ann', [1, 2, 3, 4]);
  /** @type {[Uint8Array, RegExp][]} */
  const cases = [
    [new Uint8Array(0), /length/],
    [bytesOf(good), /length/], // no end mark
    [Uint8Array.from([...bytesOf(good), 0x1b]), /length/],
    [listing([good.replace('\r\n', '\n\n')]), /line 1 does not begin/],
    [listing([good, good.replace('\r\n ', '\r\nx')]), /line 2 does not begin/],
    [listing([good.slice(0, 28) + 'x' + good.slice(29)]), /no blank/],
    [listing([line('Ann', [1, 2, 3, 4]).replace('    1', '   01')]), /no number as its elo/],
    [listing([line('Ann', [1, 2, 3, 4]).replace('    4', '   -0')]), /no number as its games/],
    [listing([line('Ann', [1, 2, 3, 4]).replace('    2', '*****')]), /no number as its kalv/],
    [listing([line('Ann', [1, 2, 3, 4]).replace('    3', '  3  ')]), /no number as its diff/],
  ];
  for (const [bytes, reason] of cases) {
    const read = readListing(bytes);
    assert.ok('error' in read, String(reason));
    assert.match(read.error, reason);
  }
});

test('listings of one run hold the same players', () => {
  const a = line('Ann', [2000, 2100, 100, 2]);
  const b = line('Bob', [2200, 1900, -300, 2]);
  const rows = (/** @type {string[]} */ lines) => {
    const read = readListing(listing(lines));
    assert.ok('rows' in read);
    return read.rows;
  };
  const players = playersOfListings([rows([a, b]), rows([b, a]), rows([a, b]), rows([b, a])]);
  assert.equal(players?.rows.length, 2);
  assert.deepEqual(
    players?.positions.map((p) => Array.from(p)),
    [
      [0, 1],
      [1, 0],
      [0, 1],
      [1, 0],
    ],
  );
  assert.equal(playersOfListings([rows([a, b]), rows([a])]), null);
  assert.equal(playersOfListings([rows([a, b]), rows([a, line('Bob', [2200, 1900, -300, 3])])]), null);
  assert.equal(playersOfListings([rows([a, b]), rows([a, a])]), null);
  assert.equal(playersOfListings([rows([a, a]), rows([a, a])]), null);
  assert.deepEqual(playersOfListings([]), { rows: [], positions: [] });
});
