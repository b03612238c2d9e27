// @ts-check
// The pictures' data: one point a player in the band of its games, players
// with Elo 0 left out unless asked for, axes that hold every point, and a
// histogram whose bins count each Diff once.
import assert from 'node:assert/strict';
import test from 'node:test';

import { bandOf, histogramOf, kGameBands, scatterOf } from './plot_data.mjs';

/**
 * Results of players given as [Elo, Kalv, games]; only what the pictures read.
 * @param {[number, number, number][]} figures
 * @returns {import('./results.mjs').Results}
 */
function resultsOfFigures(figures) {
  const players = figures.map(([elo, kalv, games], i) => ({
    name: `P${i}`,
    folded: `p${i}`,
    row: { name: new Uint8Array(0), elo, kalv, diff: kalv - elo, games },
  }));
  const order = Uint32Array.from(players.keys());
  return {
    players,
    orders: { player: order, elo: order, kalv: order, diff: order, games: order },
    files: [],
  };
}

const all = (/** @type {import('./results.mjs').Results} */ r) => Uint32Array.from(r.players.keys());

test('bands of games: each least number begins its band', () => {
  for (const [games, band] of [
    [0, 0],
    [1, 0],
    [2, 1],
    [4, 1],
    [5, 2],
    [9, 2],
    [10, 3],
    [19, 3],
    [20, 4],
    [4000, 4],
  ]) {
    assert.equal(bandOf(games), band, `${games} games`);
  }
});

test('the scatter plot: one point a player shown, in its band, at its Elo and Kalv; Elo 0 on request', () => {
  const results = resultsOfFigures([
    [2145, 2322, 3],
    [0, 940, 2],
    [1990, 1741, 12],
    [2210, 2205, 3],
    [1875, 1355, 25],
  ]);
  const shown = Uint32Array.from([4, 0, 1, 3]); // the table's order, player 2 filtered out
  const plot = scatterOf(results, shown, false);
  assert.equal(plot.plotted, 3);
  assert.equal(plot.withoutElo, 1);
  assert.deepEqual(
    plot.shades.map((s) => Array.from(s.players)),
    [[], [0, 3], [], [], [4]],
  );
  assert.deepEqual(Array.from(plot.shades[1].points), [2145, 2322, 2210, 2205]);
  assert.deepEqual(Array.from(plot.shades[4].points), [1875, 1355]);
  assert.deepEqual([plot.low, plot.high, plot.step], [1200, 2400, 200]);
  assert.deepEqual(
    plot.shades.map((s) => s.label),
    kGameBands.map((b) => b.label),
  );

  const withZero = scatterOf(results, shown, true);
  assert.equal(withZero.plotted, 4);
  assert.deepEqual(Array.from(withZero.shades[1].players), [0, 1, 3]);
  assert.equal(withZero.low, 0);
});

test('the scatter plot of no player, or of one: axes of one step, never empty or reversed', () => {
  const none = scatterOf(resultsOfFigures([[0, 900, 1]]), Uint32Array.from([0]), false);
  assert.equal(none.plotted, 0);
  assert.deepEqual([none.low, none.high, none.step], [0, 100, 100]);
  const one = scatterOf(resultsOfFigures([[1500, 1500, 1]]), Uint32Array.from([0]), false);
  assert.deepEqual([one.low, one.high, one.step], [1500, 1600, 100]);
  const wide = scatterOf(resultsOfFigures([[1, 2999, 1]]), Uint32Array.from([0]), false);
  assert.deepEqual([wide.low, wide.high, wide.step], [0, 3000, 500]);
});

test('the histogram of Diff: every player counted once, in the bin that holds its Diff', () => {
  const figures = /** @type {[number, number, number][]} */ ([]);
  for (let d = -400; d <= 400; d += 7) figures.push([1500, 1500 + d, 1]);
  figures.push([0, 1000, 1]);
  const results = resultsOfFigures(figures);
  for (const withoutElo of [false, true]) {
    const { from, width, counts } = histogramOf(results, all(results), withoutElo);
    assert.ok([1, 2, 5].includes(width / 10 ** Math.floor(Math.log10(width))), `width ${width}`);
    assert.ok(from % width === 0, `from ${from}`);
    const total = counts.reduce((a, b) => a + b, 0);
    assert.equal(total, withoutElo ? figures.length : figures.length - 1);
    for (const [elo, kalv] of figures) {
      if (elo === 0 && !withoutElo) continue;
      const k = Math.floor((kalv - elo - from) / width);
      assert.ok(k >= 0 && k < counts.length && counts[k] > 0, `Diff ${kalv - elo}`);
    }
    assert.ok(counts.length >= 10 && counts.length <= 60, `${counts.length} bins`);
  }
  // One Diff alone: one bin that holds it.
  const one = histogramOf(resultsOfFigures([[1500, 1477, 1]]), Uint32Array.from([0]), false);
  assert.deepEqual(Array.from(one.counts), [1]);
  assert.ok(one.from <= -23 && -23 < one.from + one.width);
  assert.deepEqual(Array.from(histogramOf(resultsOfFigures([]), new Uint32Array(0), false).counts), []);
});
