// @ts-check
// The code page's line, block and shade glyphs (bytes 0xB0 to 0xDF) as
// shapes in a cell of whole device pixels, so that lines join their
// neighbours' without a seam in any font and at any pixel ratio: each arm
// of a line runs from the cell's middle to its edge. A double arm is drawn
// as a bar three line widths wide with its middle cleared, and single arms
// after that; how far past the middle each reaches makes the joints
// (corners, tees and crossings of single and double lines) close.

/**
 * The arms of each line glyph: up, right, down, left; 0 none, 1 single, 2 double.
 * @type {Readonly<Record<number, string>>}
 */
const kArms = {
  0xb3: '1010', 0xb4: '1011', 0xb5: '1012', 0xb6: '2021', 0xb7: '0021', 0xb8: '0012', 0xb9: '2022',
  0xba: '2020', 0xbb: '0022', 0xbc: '2002', 0xbd: '2001', 0xbe: '1002', 0xbf: '0011', 0xc0: '1100',
  0xc1: '1101', 0xc2: '0111', 0xc3: '1110', 0xc4: '0101', 0xc5: '1111', 0xc6: '1210', 0xc7: '2120',
  0xc8: '2200', 0xc9: '0220', 0xca: '2202', 0xcb: '0222', 0xcc: '2220', 0xcd: '0202', 0xce: '2222',
  0xcf: '1202', 0xd0: '2101', 0xd1: '0212', 0xd2: '0121', 0xd3: '2100', 0xd4: '1200', 0xd5: '0210',
  0xd6: '0120', 0xd7: '2121', 0xd8: '1212', 0xd9: '1001', 0xda: '0110',
}; // prettier-ignore

/**
 * @typedef {[ink: boolean, x: number, y: number, width: number, height: number]} Rect
 *   ink: in the glyph's colour, else in the cell's background
 * @typedef {{ shade: 0 | 1 | 2 | 3, rects: Rect[] }} Shape shade: a quarter, half or three quarters of the pixels inked
 */

/**
 * The shape of `byte` in a cell `width` × `height` device pixels, or null
 * for a byte drawn from the font.
 * @param {number} byte
 * @param {number} width
 * @param {number} height
 * @returns {Shape | null}
 */
export function boxShape(byte, width, height) {
  if (byte >= 0xb0 && byte <= 0xb2) return { shade: /** @type {1 | 2 | 3} */ (byte - 0xaf), rects: [] };
  const half = Math.floor(height / 2);
  const blocks = /** @type {Record<number, Rect>} */ ({
    0xdb: [true, 0, 0, width, height],
    0xdc: [true, 0, half, width, height - half],
    0xdd: [true, 0, 0, Math.floor(width / 2), height],
    0xde: [true, Math.floor(width / 2), 0, width - Math.floor(width / 2), height],
    0xdf: [true, 0, 0, width, half],
  });
  if (blocks[byte]) return { shade: 0, rects: [blocks[byte]] };
  const arms = kArms[byte];
  if (!arms) return null;
  return { shade: 0, rects: lineRects([...arms].map(Number), width, height) };
}

/**
 * @param {number[]} arms up, right, down, left
 * @param {number} width
 * @param {number} height
 * @returns {Rect[]}
 */
function lineRects(arms, width, height) {
  const line = Math.max(1, Math.round(width / 9));
  // The single line's first pixel across the cell, each way.
  const cx = Math.floor((width - line) / 2);
  const cy = Math.floor((height - line) / 2);
  /**
   * An arm's rectangle: across, the band [from, from + size) (offsets in
   * line widths from the single line's place); along, from the edge to
   * `past` line widths beyond the single line's near side.
   * @param {number} dir 0 up, 1 right, 2 down, 3 left
   * @param {number} from
   * @param {number} size
   * @param {number} past -0.5, 0.5 or 1.5: before, across or through the middle
   * @param {boolean} ink
   * @returns {Rect}
   */
  const arm = (dir, from, size, past, ink) => {
    const vertical = dir === 0 || dir === 2;
    const c = vertical ? cy : cx;
    const extent = vertical ? height : width;
    const reach = Math.round((past + 0.5) * line); // beyond the single line's near side
    const [start, end] = dir === 0 || dir === 3 ? [0, c + reach] : [c + line - reach, extent];
    const across = (vertical ? cx : cy) + from * line;
    return vertical ? [ink, across, start, size * line, end - start] : [ink, start, across, end - start, size * line];
  };
  const perpendicular = (/** @type {number} */ dir) => [arms[(dir + 1) % 4], arms[(dir + 3) % 4]];
  /** @type {Rect[]} */
  const rects = [];
  const doubles = [0, 1, 2, 3].filter((dir) => arms[dir] === 2);
  for (const dir of doubles) {
    const past = perpendicular(dir).includes(2) ? 1.5 : 0.5;
    rects.push(arm(dir, -1, 3, past, true));
  }
  for (const dir of doubles) rects.push(arm(dir, 0, 1, 0.5, false));
  for (const dir of [0, 1, 2, 3].filter((d) => arms[d] === 1)) {
    const doublesAcross = perpendicular(dir).filter((a) => a === 2).length;
    const past = arms[(dir + 2) % 4] ? 0.5 : doublesAcross === 2 ? -0.5 : doublesAcross === 1 ? 1.5 : 0.5;
    rects.push(arm(dir, 0, 1, past, true));
  }
  return rects;
}
