// @ts-check
// The line glyphs as shapes: every arm reaches its edge of the cell where
// its neighbour's arm begins, so lines join without a seam; each glyph
// inks exactly the arms its character has and leaves a double line's
// middle clear; at every cell size of the pixel ratios the page meets.
import assert from 'node:assert/strict';
import test from 'node:test';

import { boxShape } from './box_glyphs.mjs';

/** The cell's pixels, true where inked. */
function pixels(byte, width, height) {
  const ink = Array.from({ length: height }, () => Array(width).fill(false));
  for (const [on, x, y, w, h] of boxShape(byte, width, height).rects) {
    for (let j = y; j < y + h; ++j) for (let i = x; i < x + w; ++i) ink[j][i] = on;
  }
  return ink;
}

/** The inked runs along one edge of the cell: 0 up, 1 right, 2 down, 3 left. */
function edge(ink, side) {
  const row = side === 0 ? ink[0] : side === 2 ? ink[ink.length - 1] : ink.map((r) => r[side === 1 ? r.length - 1 : 0]);
  let runs = 0;
  row.forEach((on, i) => (runs += on && !row[i - 1] ? 1 : 0));
  return { runs, at: row.map((on, i) => (on ? i : -1)).filter((i) => i >= 0) };
}

// The arms of some glyphs, up, right, down, left, as the code page draws them.
const glyphs = {
  0xb3: '1010', 0xbb: '0022', 0xc5: '1111', 0xc9: '0220', 0xcd: '0202', 0xce: '2222', 0xd1: '0212',
  0xd5: '0210', 0xd7: '2121', 0xd8: '1212', 0xda: '0110', 0xbc: '2002', 0xc7: '2120', 0xd0: '2101',
}; // prettier-ignore

test('each arm reaches its edge as one or two lines, where the next cell continues it', () => {
  for (const [width, height] of [
    [9, 19],
    [10, 20],
    [14, 28],
    [19, 38],
  ]) {
    const straight = { 1: edge(pixels(0xc4, width, height), 1), 2: edge(pixels(0xcd, width, height), 1) };
    const upright = { 1: edge(pixels(0xb3, width, height), 0), 2: edge(pixels(0xba, width, height), 0) };
    for (const [byte, arms] of Object.entries(glyphs)) {
      const ink = pixels(Number(byte), width, height);
      [...arms].map(Number).forEach((weight, side) => {
        const seen = edge(ink, side);
        assert.equal(seen.runs, weight, `0x${Number(byte).toString(16)} at ${width}x${height}, side ${side}`);
        // Where it meets a neighbour: the same pixels as a straight line's.
        if (weight) {
          const line = side % 2 === 0 ? upright[weight] : straight[weight];
          assert.deepEqual(seen.at, line.at, `0x${Number(byte).toString(16)} side ${side} lines up`);
        }
      });
    }
  }
});

test('a double corner is two nested corners: the middle between its lines is clear', () => {
  const ink = pixels(0xc9, 10, 20); // ╔
  const [outer, inner] = edge(ink, 2).at.filter((x, i, all) => all[i - 1] !== x - 1);
  const top = edge(ink, 1).at;
  // Down the left side: the outer line turns right at the top line's row.
  assert.ok(ink[top[0]][outer] && ink[top[0]][9]);
  // Between the two lines nothing is inked, down to the bottom.
  for (let y = top[top.length - 1] + 1; y < 20; ++y) assert.ok(!ink[y][outer + 1] && !ink[y][inner - 1]);
});

test('shades and blocks', () => {
  assert.deepEqual(
    [0xb0, 0xb1, 0xb2].map((b) => boxShape(b, 10, 20).shade),
    [1, 2, 3],
  );
  const inked = (byte) => pixels(byte, 10, 20).flat().filter(Boolean).length;
  assert.deepEqual([0xdb, 0xdc, 0xdd, 0xde, 0xdf].map(inked), [200, 100, 100, 100, 100]);
  assert.ok(pixels(0xdc, 10, 20)[19][0] && !pixels(0xdc, 10, 20)[0][0], '▄ is the lower half');
  assert.equal(boxShape(0x41, 10, 20), null);
  assert.equal(boxShape(0xe0, 10, 20), null);
});
