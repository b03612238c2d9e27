// @ts-check
// Line ends of a game file as it streams in. The program reads lines that
// end in CR LF; most files downloaded today end them in LF alone, in which
// the program finds no line and so no game. `endsInLfOnly` tells such a
// file by its first bytes, and `LfToCrLf` reads it as if each LF that no CR
// precedes were CR LF, a chunk at a time, whatever the chunks' bounds: a CR
// at a chunk's end counts for an LF at the next one's start. A lone CR and
// an existing CR LF stay as they are. The converted stream is then the
// file, for the program.

/**
 * Whether these first bytes of a file hold an LF and no CR LF.
 * @param {Uint8Array} bytes
 */
export function endsInLfOnly(bytes) {
  let lf = false;
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] !== 10) continue;
    if (i > 0 && bytes[i - 1] === 13) return false;
    lf = true;
  }
  return lf;
}

export class LfToCrLf {
  constructor() {
    this.afterCr = false; // the byte before the next chunk is a CR
  }

  /**
   * The chunk with a CR before each LF that has none.
   * @param {Uint8Array} chunk
   * @returns {Uint8Array}
   */
  convert(chunk) {
    let added = 0;
    let before = this.afterCr;
    for (const b of chunk) {
      if (b === 10 && !before) ++added;
      before = b === 13;
    }
    const out = new Uint8Array(chunk.length + added);
    let at = 0;
    before = this.afterCr;
    for (const b of chunk) {
      if (b === 10 && !before) out[at++] = 13;
      out[at++] = b;
      before = b === 13;
    }
    if (chunk.length > 0) this.afterCr = before;
    return out;
  }
}
