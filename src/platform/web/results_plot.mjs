// @ts-check
// The pictures under the table (plot_data.mjs says what they hold): the
// scatter plot of Elo against Kalv with the diagonal where they are equal,
// and the histogram of Diff, both of the players the table shows, drawn
// again as its filters change. A point under the pointer names its player
// with the figures, as text, never markup. A box turns on the players
// without an Elo; each picture is saved as PNG (the canvas it is drawn on)
// or SVG (the same picture drawn again by the SVG renderer). The charting
// library is ECharts, of which only the scatter, bar and line charts, the
// axes, the tooltip and the two renderers are bundled: it draws 300,000
// points on a canvas in about 0.2 s and exports both formats itself,
// without any request.

import { BarChart, LineChart, ScatterChart } from 'echarts/charts';
import { GridComponent, LegendComponent, TooltipComponent } from 'echarts/components';
import * as echarts from 'echarts/core';
import { CanvasRenderer, SVGRenderer } from 'echarts/renderers';

import { appended } from './elements.mjs';
import { histogramOf, scatterOf } from './plot_data.mjs';

echarts.use([
  ScatterChart,
  BarChart,
  LineChart,
  GridComponent,
  LegendComponent,
  TooltipComponent,
  CanvasRenderer,
  SVGRenderer,
]);

/**
 * @typedef {import('./results.mjs').Results} Results
 * @typedef {import('./plot_data.mjs').Scatter} Scatter
 * @typedef {import('./plot_data.mjs').Histogram} Histogram
 * @typedef {'scatter' | 'histogram'} Picture
 */

/** The page's background, behind a saved picture. */
const kBackground = '#202020';
/** The bands of games, fewest to most: dim and small to bright and large. */
const kBandColours = ['#4a6f94', '#4f9bd1', '#62c3e8', '#a6e3b0', '#f3e27a'];
const kBandSizes = [2, 2.5, 3, 3.5, 4];
/** Fewer points than this are drawn twice as large. */
const kFewPoints = 5000;
/** A shade is drawn as one path, not a shape a point, from this many points on. */
const kLargeFrom = 2000;
/** The table's changes (a name typed, say) that come faster than this draw the pictures once. */
const kRedrawDelayMs = 80;

/** The axes' and the text's style on the page's dark background. */
const kAxis = {
  axisLine: { lineStyle: { color: '#888' } },
  axisLabel: { color: '#bbb' },
  splitLine: { lineStyle: { color: '#333' } },
  nameTextStyle: { color: '#bbb' },
};

/**
 * What both charts are made with: no animation, the page's colours, the
 * plot area's margins (its top as given) and the words under the pointer.
 * @param {number} top
 * @param {(p: any) => string | HTMLElement} formatter
 */
function chartOption(top, formatter) {
  return {
    animation: false,
    backgroundColor: 'transparent',
    textStyle: { color: '#ddd' },
    grid: { left: 48, right: 12, top, bottom: 40 },
    tooltip: { trigger: 'item', backgroundColor: '#111', borderColor: '#555', textStyle: { color: '#ddd' }, formatter },
  };
}

/**
 * An axis named along its middle, `gap` pixels out.
 * @param {string} name
 * @param {number} gap
 * @param {object} axis its kind and range
 */
function namedAxis(name, gap, axis) {
  return { ...kAxis, name, nameLocation: 'middle', nameGap: gap, ...axis };
}

/**
 * The scatter plot's chart.
 * @param {Scatter} scatter
 * @param {(shade: number, point: number) => HTMLElement} pointWords
 */
function scatterOption(scatter, pointWords) {
  const ratings = { type: 'value', min: scatter.low, max: scatter.high, interval: scatter.step };
  return {
    ...chartOption(34, (p) => pointWords(p.seriesIndex, p.dataIndex)),
    legend: {
      type: 'scroll',
      top: 0,
      data: scatter.shades.map((shade) => shade.label),
      textStyle: { color: '#ccc' },
      pageTextStyle: { color: '#ccc' },
      itemWidth: 10,
      itemHeight: 10,
    },
    xAxis: namedAxis('Elo', 26, ratings),
    yAxis: namedAxis('Kalv', 38, ratings),
    series: [
      ...scatter.shades.map((shade, k) => ({
        type: 'scatter',
        name: shade.label,
        data: shade.points,
        dimensions: ['elo', 'kalv'],
        large: true,
        largeThreshold: kLargeFrom,
        symbolSize: kBandSizes[k] * (scatter.plotted < kFewPoints ? 2 : 1),
        itemStyle: { color: kBandColours[k], opacity: 0.8 },
      })),
      {
        type: 'line',
        name: 'Elo = Kalv',
        data: [
          [scatter.low, scatter.low],
          [scatter.high, scatter.high],
        ],
        symbol: 'none',
        silent: true,
        tooltip: { show: false },
        lineStyle: { color: '#999', type: 'dashed', width: 1 },
        z: 1,
      },
    ],
  };
}

/**
 * The histogram's chart.
 * @param {Histogram} histogram
 */
function histogramOption(histogram) {
  const { from, width, counts } = histogram;
  // The words for a bin: its range of Diff and its players.
  const binWords = (/** @type {any} */ p) => {
    const low = from + p.dataIndex * width;
    const high = low + width - 1;
    const players = `${p.value} ${p.value === 1 ? 'player' : 'players'}`;
    return `Diff ${low === high ? low : `${low} to ${high}`}: ${players}`;
  };
  return {
    ...chartOption(12, binWords),
    xAxis: namedAxis('Diff (Kalv - Elo)', 26, {
      type: 'category',
      data: Array.from(counts, (_, k) => String(from + k * width)),
    }),
    yAxis: namedAxis('Players', 38, { type: 'value', minInterval: 1 }),
    series: [
      {
        type: 'bar',
        name: 'Players',
        data: Array.from(counts),
        barCategoryGap: 0,
        itemStyle: { color: '#4f9bd1', borderColor: '#202020', borderWidth: 1 },
      },
    ],
  };
}

export class ResultsPlot {
  /**
   * @param {HTMLElement} box the pictures' element, empty
   * @param {Document} doc
   */
  constructor(box, doc) {
    this.box = box;
    this.doc = doc;
    /** @type {Results | null} */
    this.results = null;
    /** @type {Uint32Array} */
    this.shown = new Uint32Array(0);
    this.withoutElo = false;
    /** @type {Scatter | null} */
    this.scatter = null;
    /** @type {ReturnType<typeof setTimeout> | undefined} the pictures' drawing, waiting for the table's changes */
    this.timer = undefined;

    const make = (/** @type {string} */ tag, /** @type {string} */ className, /** @type {HTMLElement} */ parent) =>
      appended(doc, tag, className, parent);
    const bar = make('div', 'plotBar', box);
    const toggle = /** @type {HTMLLabelElement} */ (make('label', '', bar));
    this.withoutEloBox = /** @type {HTMLInputElement} */ (make('input', 'withoutElo', toggle));
    this.withoutEloBox.type = 'checkbox';
    toggle.append(' Players without an Elo (at 0)');
    this.words = make('span', 'plotWords', bar);
    this.withoutEloBox.addEventListener('change', () => {
      this.withoutElo = this.withoutEloBox.checked;
      this.draw();
    });
    const saves = make('span', 'plotSaves', bar);
    saves.append('Save ');
    /** @type {Record<Picture, HTMLElement>} */
    const places = { scatter: make('div', 'plotScatter', box), histogram: make('div', 'plotHistogram', box) };
    places.scatter.setAttribute('role', 'img');
    places.histogram.setAttribute('role', 'img');
    this.places = places;
    for (const [picture, label] of /** @type {[Picture, string][]} */ ([
      ['scatter', 'plot'],
      ['histogram', 'histogram'],
    ])) {
      for (const format of /** @type {const} */ (['png', 'svg'])) {
        const button = /** @type {HTMLButtonElement} */ (make('button', `save ${picture} ${format}`, saves));
        button.type = 'button';
        button.textContent = `${label} ${format.toUpperCase()}`;
        button.title = `Save the ${label} as ${format.toUpperCase()}`;
        button.addEventListener('click', () => this.save(picture, format));
      }
    }
    /** @type {Record<Picture, echarts.ECharts | null>} */
    this.charts = { scatter: null, histogram: null };
    /** @type {Record<Picture, object | null>} */
    this.options = { scatter: null, histogram: null };
    this.resizer = new ResizeObserver(() => {
      for (const chart of Object.values(this.charts)) chart?.resize();
    });
    this.resizer.observe(box);
  }

  /**
   * Shows these players (the table's, by index), or none.
   * @param {Results | null} results
   * @param {Uint32Array} shown
   */
  show(results, shown) {
    const fresh = results !== this.results;
    if (fresh) this.withoutElo = this.withoutEloBox.checked = false;
    this.results = results;
    this.shown = shown;
    this.box.hidden = results === null;
    clearTimeout(this.timer);
    this.timer = undefined;
    if (results === null) {
      for (const chart of Object.values(this.charts)) chart?.clear();
    } else {
      // New players are drawn once the table has shown them; the table's
      // changes once they come no faster than kRedrawDelayMs.
      this.timer = setTimeout(() => this.draw(), fresh ? 0 : kRedrawDelayMs);
    }
  }

  /** Both pictures of the players shown, drawn now. */
  draw() {
    clearTimeout(this.timer);
    this.timer = undefined;
    const results = this.results;
    if (!results) return;
    const scatter = scatterOf(results, this.shown, this.withoutElo);
    this.scatter = scatter;
    const plotted = `${scatter.plotted.toLocaleString('en')} ${scatter.plotted === 1 ? 'player' : 'players'} plotted`;
    const apart =
      this.withoutElo || scatter.withoutElo === 0
        ? ''
        : ` (${scatter.withoutElo.toLocaleString('en')} without an Elo left out)`;
    this.words.textContent = plotted + apart;
    this.places.scatter.setAttribute('aria-label', `Elo across, Kalv up: ${plotted}`);
    this.places.histogram.setAttribute('aria-label', `The players by Diff: ${plotted}`);
    this.options.scatter = scatterOption(scatter, (shade, point) => this.pointWords(shade, point));
    this.options.histogram = histogramOption(histogramOf(results, this.shown, this.withoutElo));
    for (const picture of /** @type {Picture[]} */ (['scatter', 'histogram'])) {
      const chart = (this.charts[picture] ||= echarts.init(this.places[picture], null, { renderer: 'canvas' }));
      chart.setOption(/** @type {any} */ (this.options[picture]), { notMerge: true });
    }
  }

  /**
   * What a point under the pointer says: its player's name and figures.
   * @param {number} shade
   * @param {number} point
   */
  pointWords(shade, point) {
    const words = this.doc.createElement('div');
    const player =
      this.results && this.scatter ? this.results.players[this.scatter.shades[shade]?.players[point]] : null;
    if (!player) return words;
    const name = this.doc.createElement('strong');
    name.textContent = player.name;
    const { elo, kalv, diff, games } = player.row;
    words.append(
      name,
      this.doc.createElement('br'),
      `Elo ${elo}, Kalv ${kalv}, Diff ${diff}, ${games} ${games === 1 ? 'game' : 'games'}`,
    );
    return words;
  }

  /**
   * Saves a picture as the user's browser saves a download.
   * @param {Picture} picture
   * @param {'png' | 'svg'} format
   */
  save(picture, format) {
    if (this.timer) this.draw();
    const chart = this.charts[picture];
    const option = this.options[picture];
    if (!chart || !option) return;
    /** @type {Blob} */
    let blob;
    if (format === 'png') {
      const url = chart.getDataURL({ type: 'png', pixelRatio: 2, backgroundColor: kBackground });
      const bytes = Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
      blob = new Blob([bytes], { type: 'image/png' });
    } else {
      const svg = echarts.init(null, null, {
        renderer: 'svg',
        ssr: true,
        width: chart.getWidth(),
        height: chart.getHeight(),
      });
      svg.setOption(/** @type {any} */ ({ ...option, backgroundColor: kBackground, tooltip: { show: false } }));
      blob = new Blob([svg.renderToSVGString()], { type: 'image/svg+xml' });
      svg.dispose();
    }
    const link = this.doc.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `kalvoro-${picture === 'scatter' ? 'plot' : 'histogram'}.${format}`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
}
