// @ts-check
// The table of the players (results.mjs) under the grid: a header whose
// buttons sort by a column (again: the reverse), a filter by name, one by
// the least number of games, the number of players shown, and the rows.
// Only the rows in sight exist in the document: the rows' box is as high
// as all of them, and those in sight are drawn again as it scrolls, so a
// listing of 300,000 players scrolls as one of ten. Every name is text,
// never markup.

import { appended } from './elements.mjs';
import { kColumns, shownPlayers } from './results.mjs';

/**
 * @typedef {import('./results.mjs').Results} Results
 * @typedef {import('./results.mjs').View} View
 * @typedef {import('./results.mjs').Column} Column
 */

/** The header's words for each column. */
const kHeadings = /** @type {Record<Column, string>} */ ({
  player: 'Player',
  elo: 'Elo',
  kalv: 'Kalv',
  diff: 'Diff',
  games: 'Games',
});
/** Rows drawn beyond those in sight, above and below. */
const kRowsBeyond = 10;

export class ResultsTable {
  /**
   * @param {HTMLElement} box the table's element, empty
   * @param {Document} doc
   * @param {(results: Results | null, shown: Uint32Array) => void} onShown told the players shown, by index, as
   *   they change
   */
  constructor(box, doc, onShown) {
    this.box = box;
    this.doc = doc;
    this.onShown = onShown;
    /** @type {Results | null} */
    this.results = null;
    /** @type {View} */
    this.view = { column: 'player', reversed: false, name: '', minGames: 0 };
    /** @type {Uint32Array} */
    this.shown = new Uint32Array(0);
    this.rowHeight = 0;
    this.drawnFrom = -1;
    this.drawnTo = -1;
    this.frame = 0;

    const make = (/** @type {string} */ tag, /** @type {string} */ className, /** @type {HTMLElement} */ parent) =>
      appended(doc, tag, className, parent);
    const bar = make('div', 'resultsBar', box);
    this.title = make('span', 'resultsTitle', bar);
    const nameLabel = /** @type {HTMLLabelElement} */ (make('label', '', bar));
    nameLabel.textContent = 'Name ';
    this.nameFilter = /** @type {HTMLInputElement} */ (make('input', 'nameFilter', nameLabel));
    this.nameFilter.type = 'search';
    const gamesLabel = /** @type {HTMLLabelElement} */ (make('label', '', bar));
    gamesLabel.textContent = 'Games at least ';
    this.gamesFilter = /** @type {HTMLInputElement} */ (make('input', 'gamesFilter', gamesLabel));
    this.gamesFilter.type = 'number';
    this.gamesFilter.min = '0';
    this.gamesFilter.value = '0';
    this.count = make('span', 'resultsCount', bar);

    const head = make('div', 'resultsHead resultsRow', box);
    head.setAttribute('role', 'row');
    /** @type {Map<Column, HTMLButtonElement>} */
    this.sortButtons = new Map();
    for (const column of kColumns) {
      const button = /** @type {HTMLButtonElement} */ (make('button', `cell ${column}`, head));
      button.type = 'button';
      button.dataset.column = column;
      button.addEventListener('click', () => this.sortBy(column));
      this.sortButtons.set(column, button);
    }
    this.viewport = make('div', 'resultsViewport', box);
    this.viewport.setAttribute('role', 'rowgroup');
    this.spacer = make('div', 'resultsSpacer', this.viewport);
    this.viewport.addEventListener('scroll', () => this.drawSoon());
    this.nameFilter.addEventListener('input', () => this.setView({ name: this.nameFilter.value }));
    this.gamesFilter.addEventListener('input', () =>
      this.setView({ minGames: Math.max(0, Number(this.gamesFilter.value) || 0) }),
    );
  }

  /**
   * Shows these players, or none.
   * @param {Results | null} results
   * @param {string} title what they are (the file, the run)
   */
  show(results, title) {
    this.results = results;
    this.box.hidden = results === null;
    this.title.textContent = title;
    this.nameFilter.value = '';
    this.gamesFilter.value = '0';
    this.view = { column: 'player', reversed: false, name: '', minGames: 0 };
    this.refresh();
  }

  /**
   * A column's sort; the reverse when it is the one sorted by.
   * @param {Column} column
   */
  sortBy(column) {
    this.setView({ column, reversed: this.view.column === column ? !this.view.reversed : false });
  }

  /** @param {Partial<View>} change */
  setView(change) {
    this.view = { ...this.view, ...change };
    this.refresh();
  }

  /** The players shown taken again, the rows drawn from the top. */
  refresh() {
    const results = this.results;
    this.shown = results ? shownPlayers(results, this.view) : new Uint32Array(0);
    this.onShown(results, this.shown);
    const all = results ? results.players.length : 0;
    this.count.textContent =
      all === 0
        ? 'No players.'
        : `${this.shown.length.toLocaleString('en')} of ${all.toLocaleString('en')} players shown`;
    for (const [column, button] of this.sortButtons) {
      const sorted = this.view.column === column;
      // Names sort A to Z, the figures most first; reversed, the other way.
      const ascending = (column === 'player') !== this.view.reversed;
      button.textContent = kHeadings[column] + (sorted ? (ascending ? ' ▲' : ' ▼') : '');
      button.setAttribute('aria-sort', sorted ? (ascending ? 'ascending' : 'descending') : 'none');
    }
    this.viewport.scrollTop = 0;
    this.drawnFrom = this.drawnTo = -1;
    this.draw();
  }

  drawSoon() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  /** The rows in sight, and a few beyond, in place. */
  draw() {
    if (!this.results) return;
    if (!this.rowHeight) this.rowHeight = this.measureRow();
    const height = this.rowHeight;
    this.spacer.style.height = `${this.shown.length * height}px`;
    const first = Math.max(0, Math.floor(this.viewport.scrollTop / height) - kRowsBeyond);
    const last = Math.min(
      this.shown.length,
      Math.ceil((this.viewport.scrollTop + this.viewport.clientHeight) / height) + kRowsBeyond,
    );
    if (first === this.drawnFrom && last === this.drawnTo) return;
    this.drawnFrom = first;
    this.drawnTo = last;
    const rows = [];
    for (let at = first; at < last; ++at) {
      const row = this.rowOf(this.results.players[this.shown[at]]);
      row.style.transform = `translateY(${at * height}px)`;
      if (at % 2) row.classList.add('odd');
      rows.push(row);
    }
    this.spacer.replaceChildren(...rows);
  }

  /** @param {import('./results.mjs').Player} player */
  rowOf(player) {
    const row = this.doc.createElement('div');
    row.className = 'resultsRow';
    row.setAttribute('role', 'row');
    const { elo, kalv, diff, games } = player.row;
    for (const [column, text] of /** @type {[Column, string][]} */ ([
      ['player', player.name],
      ['elo', String(elo)],
      ['kalv', String(kalv)],
      ['diff', String(diff)],
      ['games', String(games)],
    ])) {
      const cell = this.doc.createElement('span');
      cell.className = `cell ${column}`;
      cell.textContent = text;
      row.appendChild(cell);
    }
    return row;
  }

  /** The height of a row as the page's style draws it. */
  measureRow() {
    const probe = this.rowOf({
      name: 'M',
      folded: 'm',
      row: { name: new Uint8Array(0), elo: 0, kalv: 0, diff: 0, games: 0 },
    });
    probe.style.visibility = 'hidden';
    this.spacer.appendChild(probe);
    const height = probe.getBoundingClientRect().height || 20;
    probe.remove();
    return height;
  }
}
