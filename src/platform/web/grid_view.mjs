// @ts-check
// The console's grid on the page: a canvas drawn from the cells the
// program hands over (console/web_terminal.cc: a byte and a colour a
// cell, the cursor, the bells), never as markup. Each byte is its code
// page glyph from the font, but the line, block and shade glyphs, which
// are shapes of their own (box_glyphs.mjs) so that lines join without a
// seam. A cell is a whole number of device pixels, as high as the font's
// tallest glyphs (accented capitals, Å), as wide as its advance; the grid
// keeps its rows and columns and scales to the width it is given. Only the
// cells that changed since the last picture are drawn again, once a frame
// at most.

import { boxShape } from './box_glyphs.mjs';

const kFont = '"DejaVu Sans Mono", "Cascadia Mono", Consolas, Menlo, "Liberation Mono", monospace';
/** The widest a cell is drawn, in CSS pixels (a 16 px font's advance, about). */
const kWidestCell = 9.6;
/** Glyph and background of each colour of web_terminal.cc: plain, the box, the choice. */
const kColours = [
  { ink: '#aaaaaa', paper: '#000000' },
  { ink: '#ffffff', paper: '#aa0000' },
  { ink: '#ffffff', paper: '#0000aa' },
];
/** The pixels a shade inks, in a 2 × 2 tile: a quarter, a half, three quarters. */
const kShadeTiles = [null, [1, 0, 0, 0], [1, 0, 0, 1], [1, 1, 1, 0]];

/**
 * @typedef {{ cells: Uint8Array, cursorRow: number, cursorCol: number, bells: number }} CellsMessage
 * @typedef {{ text: string[], colours: string[], cursor: [number, number] | null }} GridText
 */

export class GridView {
  /**
   * @param {HTMLCanvasElement} canvas
   * @param {number} rows
   * @param {number} cols
   * @param {Window} win
   */
  constructor(canvas, rows, cols, win) {
    this.canvas = canvas;
    this.rows = rows;
    this.cols = cols;
    this.win = win;
    this.context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
    /** @type {string[]} */
    this.glyphs = Array.from({ length: 256 }, () => ' ');
    /** @type {Uint8Array} a byte and a colour a cell */
    this.cells = GridView.blank(rows, cols);
    this.cursor = -1;
    /** @type {Uint8Array | null} what the canvas shows (null: nothing yet, draw all) */
    this.drawn = null;
    this.drawnCursor = -1;
    this.frame = 0;
    /** @type {Map<string, CanvasPattern>} */
    this.shades = new Map();
    this.cell = { width: 1, height: 1, baseline: 1, font: '' };
    this.bellTimer = 0;
    this.layout();
  }

  /** @param {number} rows @param {number} cols */
  static blank(rows, cols) {
    const cells = new Uint8Array(rows * cols * 2);
    for (let i = 0; i < cells.length; i += 2) cells[i] = 32;
    return cells;
  }

  /** @param {string[]} glyphs each byte's glyph, from the program */
  setGlyphs(glyphs) {
    this.glyphs = glyphs;
    this.redraw();
  }

  /** Sizes the cells for the width the canvas's parent gives it, and draws it all again. */
  layout() {
    const dpr = this.win.devicePixelRatio || 1;
    // The room the parent gives, less the canvas's own border and padding.
    const inset = this.insets();
    const room = (this.canvas.parentElement ? this.canvas.parentElement.clientWidth : 0) - inset.left - inset.right;
    const cssWidth = Math.min(kWidestCell, room > 0 ? room / this.cols : kWidestCell);
    const width = Math.max(1, Math.floor(cssWidth * dpr));
    const context = this.context;
    // The font's size for that advance, then the cell's height for its
    // tallest glyphs.
    context.font = `100px ${kFont}`;
    const size = (100 * width) / context.measureText('M').width;
    const font = `${size}px ${kFont}`;
    context.font = font;
    const tall = context.measureText('ÄÅÉÑÖÜ█│gjy');
    const ascent = Math.max(tall.fontBoundingBoxAscent || 0, tall.actualBoundingBoxAscent);
    const descent = Math.max(tall.fontBoundingBoxDescent || 0, tall.actualBoundingBoxDescent);
    const height = Math.ceil(ascent + descent);
    this.cell = { width, height, baseline: Math.ceil(ascent), font };
    this.canvas.width = width * this.cols;
    this.canvas.height = height * this.rows;
    this.canvas.style.width = `${(width * this.cols) / dpr}px`;
    this.canvas.style.height = `${(height * this.rows) / dpr}px`;
    this.shades.clear();
    this.redraw();
  }

  /** Draws every cell at the next frame. */
  redraw() {
    this.drawn = null;
    this.schedule();
  }

  clear() {
    this.cells = GridView.blank(this.rows, this.cols);
    this.cursor = -1;
    this.schedule();
  }

  /** @param {CellsMessage} m */
  show(m) {
    this.cells = m.cells;
    this.cursor = m.cursorRow >= 0 ? m.cursorRow * this.cols + m.cursorCol : -1;
    if (m.bells > 0) {
      this.canvas.classList.add('bell');
      this.win.clearTimeout(this.bellTimer);
      this.bellTimer = this.win.setTimeout(() => this.canvas.classList.remove('bell'), 150);
    }
    this.schedule();
  }

  schedule() {
    if (this.frame) return;
    this.frame = this.win.requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  draw() {
    const { cells, drawn } = this;
    for (let i = 0; i < this.rows * this.cols; ++i) {
      const changed =
        !drawn || drawn[2 * i] !== cells[2 * i] || drawn[2 * i + 1] !== cells[2 * i + 1] || i === this.drawnCursor;
      if (changed || i === this.cursor) this.drawCell(i);
    }
    this.drawn = cells;
    this.drawnCursor = this.cursor;
  }

  /** @param {number} i */
  drawCell(i) {
    const { width, height, baseline, font } = this.cell;
    const context = this.context;
    const x = (i % this.cols) * width;
    const y = Math.floor(i / this.cols) * height;
    const byte = this.cells[2 * i];
    const colour = kColours[this.cells[2 * i + 1]] || kColours[0];
    context.fillStyle = colour.paper;
    context.fillRect(x, y, width, height);
    const shape = boxShape(byte, width, height);
    if (shape && shape.shade) {
      context.fillStyle = this.shade(colour.ink, shape.shade);
      context.fillRect(x, y, width, height);
    } else if (shape) {
      for (const [ink, rx, ry, rw, rh] of shape.rects) {
        context.fillStyle = ink ? colour.ink : colour.paper;
        context.fillRect(x + rx, y + ry, rw, rh);
      }
    } else if (byte !== 32 && byte !== 0) {
      context.save();
      context.beginPath();
      context.rect(x, y, width, height);
      context.clip();
      context.font = font;
      context.fillStyle = colour.ink;
      context.fillText(this.glyphs[byte], x, y + baseline);
      context.restore();
    }
    if (i === this.cursor) {
      const bar = Math.max(1, Math.round(height / 8));
      context.fillStyle = kColours[0].ink;
      context.fillRect(x, y + height - bar, width, bar);
    }
  }

  /**
   * A shade's pattern in `ink`, tiled from the canvas's corner so that
   * neighbouring cells continue it.
   * @param {string} ink
   * @param {1 | 2 | 3} shade
   */
  shade(ink, shade) {
    const key = `${ink}${shade}`;
    let pattern = this.shades.get(key);
    if (!pattern) {
      const tile = this.canvas.ownerDocument.createElement('canvas');
      tile.width = tile.height = 2;
      const context = /** @type {CanvasRenderingContext2D} */ (tile.getContext('2d'));
      context.fillStyle = ink;
      /** @type {number[]} */ (kShadeTiles[shade]).forEach((on, k) => {
        if (on) context.fillRect(k % 2, Math.floor(k / 2), 1, 1);
      });
      pattern = /** @type {CanvasPattern} */ (this.context.createPattern(tile, 'repeat'));
      this.shades.set(key, pattern);
    }
    return pattern;
  }

  /** The canvas's border and padding on each side, in CSS pixels: the cells lie inside them. */
  insets() {
    const style = this.win.getComputedStyle(this.canvas);
    const side = (/** @type {'Left' | 'Right' | 'Top' | 'Bottom'} */ name) =>
      (parseFloat(style[`border${name}Width`]) || 0) + (parseFloat(style[`padding${name}`]) || 0);
    return { left: side('Left'), right: side('Right'), top: side('Top'), bottom: side('Bottom') };
  }

  /**
   * The cell under a point of the page, or null.
   * @param {number} clientX
   * @param {number} clientY
   * @returns {{ row: number, col: number } | null}
   */
  cellAt(clientX, clientY) {
    // The cells fill the canvas's content box, inside its border and padding.
    const box = this.canvas.getBoundingClientRect();
    const inset = this.insets();
    const left = box.left + inset.left;
    const top = box.top + inset.top;
    const width = box.width - inset.left - inset.right;
    const height = box.height - inset.top - inset.bottom;
    const col = Math.floor(((clientX - left) / width) * this.cols);
    const row = Math.floor(((clientY - top) / height) * this.rows);
    return row >= 0 && row < this.rows && col >= 0 && col < this.cols ? { row, col } : null;
  }

  /**
   * The grid as text: a glyph a cell, and a digit a cell for its colour.
   * @returns {GridText}
   */
  text() {
    const text = [];
    const colours = [];
    for (let r = 0; r < this.rows; ++r) {
      let t = '';
      let c = '';
      for (let i = r * this.cols; i < (r + 1) * this.cols; ++i) {
        t += this.glyphs[this.cells[2 * i]];
        c += String(this.cells[2 * i + 1]);
      }
      text.push(t);
      colours.push(c);
    }
    const cursor =
      this.cursor < 0
        ? null
        : /** @type {[number, number]} */ ([Math.floor(this.cursor / this.cols), this.cursor % this.cols]);
    return { text, colours, cursor };
  }
}
