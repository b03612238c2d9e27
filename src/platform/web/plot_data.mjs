// @ts-check
// What the two pictures beside the table show of the players it shows: the
// scatter plot of the stated rating (Elo, across) against the achieved
// rating (Kalv, up), one point a player, shaded by the number of games; and
// the histogram of Diff (Kalv - Elo). A player without a stated rating has
// Elo 0 in the listings: such players are left out of both unless asked
// for, since their point would sit far left of everyone else's and their
// Diff is their Kalv. Both pictures span the same range across and up, so
// the diagonal where the two ratings are equal runs corner to corner.

/**
 * @typedef {import('./results.mjs').Results} Results
 * @typedef {{ label: string, least: number, points: Float64Array, players: Uint32Array }} Shade
 *   the players of one band of games: points holds their Elo and Kalv, pairwise
 * @typedef {{ shades: Shade[], low: number, high: number, step: number, plotted: number, withoutElo: number }} Scatter
 *   low and high: the range of both axes, multiples of step, their labels' interval; withoutElo: the players
 *   shown in the table who have Elo 0
 * @typedef {{ from: number, width: number, counts: Uint32Array }} Histogram
 *   counts[k]: the players whose Diff is in [from + k * width, from + (k + 1) * width)
 */

/** The bands of games the points are shaded by, fewest first. */
export const kGameBands = /** @type {const} */ ([
  { least: 1, label: '1 game' },
  { least: 2, label: '2-4 games' },
  { least: 5, label: '5-9 games' },
  { least: 10, label: '10-19 games' },
  { least: 20, label: '20 games or more' },
]);

/** The ratings' axes are labelled at about this many steps. */
const kAxisSteps = 6;

/**
 * The band of a number of games.
 * @param {number} games
 */
export function bandOf(games) {
  let band = 0;
  while (band + 1 < kGameBands.length && games >= kGameBands[band + 1].least) ++band;
  return band;
}

/**
 * The players to plot of those shown, by index.
 * @param {Results} results
 * @param {Uint32Array} shown
 * @param {boolean} withoutElo whether players with Elo 0 are plotted
 */
function plottedOf(results, shown, withoutElo) {
  return withoutElo ? shown : shown.filter((i) => results.players[i].row.elo !== 0);
}

/**
 * The scatter plot of the players shown.
 * @param {Results} results
 * @param {Uint32Array} shown the table's players, by index
 * @param {boolean} withoutElo whether players with Elo 0 are plotted
 * @returns {Scatter}
 */
export function scatterOf(results, shown, withoutElo) {
  const plotted = plottedOf(results, shown, withoutElo);
  const counts = kGameBands.map(() => 0);
  let low = Infinity;
  let high = -Infinity;
  for (const i of plotted) {
    const { elo, kalv, games } = results.players[i].row;
    ++counts[bandOf(games)];
    low = Math.min(low, elo, kalv);
    high = Math.max(high, elo, kalv);
  }
  const shades = kGameBands.map((band, k) => ({
    label: band.label,
    least: band.least,
    points: new Float64Array(2 * counts[k]),
    players: new Uint32Array(counts[k]),
  }));
  const filled = kGameBands.map(() => 0);
  for (const i of plotted) {
    const { elo, kalv, games } = results.players[i].row;
    const k = bandOf(games);
    const at = filled[k]++;
    shades[k].players[at] = i;
    shades[k].points[2 * at] = elo;
    shades[k].points[2 * at + 1] = kalv;
  }
  if (plotted.length === 0) low = high = 0;
  const step = niceWidth(high - low, kAxisSteps, 100);
  const from = Math.floor(low / step) * step;
  return {
    shades,
    low: from,
    high: Math.max(Math.ceil(high / step) * step, from + step),
    step,
    plotted: plotted.length,
    withoutElo: shown.length - plottedOf(results, shown, false).length,
  };
}

/**
 * A width of 1, 2 or 5 times a power of ten, at least `least`, that
 * divides `span` into about `parts`.
 * @param {number} span
 * @param {number} parts
 * @param {number} least a power of ten
 */
function niceWidth(span, parts, least) {
  const rough = Math.max(span / parts, least);
  const power = 10 ** Math.floor(Math.log10(rough));
  for (const step of [1, 2, 5]) if (step * power >= rough) return step * power;
  return 10 * power;
}

/**
 * The histogram of Diff of the players shown.
 * @param {Results} results
 * @param {Uint32Array} shown the table's players, by index
 * @param {boolean} withoutElo whether players with Elo 0 are counted
 * @returns {Histogram}
 */
export function histogramOf(results, shown, withoutElo) {
  const plotted = plottedOf(results, shown, withoutElo);
  if (plotted.length === 0) return { from: 0, width: 1, counts: new Uint32Array(0) };
  const diffOf = (/** @type {number} */ i) => results.players[i].row.kalv - results.players[i].row.elo;
  let low = Infinity;
  let high = -Infinity;
  for (const i of plotted) {
    low = Math.min(low, diffOf(i));
    high = Math.max(high, diffOf(i));
  }
  const width = niceWidth(high - low, 30, 1);
  const from = Math.floor(low / width) * width;
  const counts = new Uint32Array(Math.floor((high - from) / width) + 1);
  for (const i of plotted) ++counts[Math.floor((diffOf(i) - from) / width)];
  return { from, width, counts };
}
