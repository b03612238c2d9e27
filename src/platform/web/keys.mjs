// @ts-check
// Keys, from the page's keyboard to the program's keyboard bytes. The page
// turns a keyboard event into a key message (keyMessage: the numbers of
// web_keys.h); the run's worker has the program turn each key or click
// message into the bytes a terminal would send (web_keys.cc, through the
// module's exports) and holds them in a KeyQueue until the program reads
// them.

/** KeyboardEvent.key names of the keys without a character (KeyName of platform/key_press.h). */
const kKeyNames = /** @type {const} */ ({
  ArrowLeft: 1,
  ArrowRight: 2,
  ArrowUp: 3,
  ArrowDown: 4,
  Escape: 5,
  Tab: 6,
  Enter: 7,
  Backspace: 8,
});
const kAlt = 1;
const kCtrl = 2;
const kShift = 4;

/**
 * @typedef {{ type: 'key', name: number, character: number, modifiers: number }} KeyMessage
 * @typedef {{ type: 'click', row: number, col: number }} ClickMessage
 */

/**
 * The key message of a key press, or null for a key that types nothing the
 * program reads (Shift alone, F1, a dead key).
 * @param {{ key: string, code: string, altKey: boolean, ctrlKey: boolean, shiftKey: boolean }} e
 * @returns {KeyMessage | null}
 */
export function keyMessage(e) {
  const modifiers = (e.altKey ? kAlt : 0) | (e.ctrlKey ? kCtrl : 0) | (e.shiftKey ? kShift : 0);
  if (Object.hasOwn(kKeyNames, e.key)) {
    const name = kKeyNames[/** @type {keyof typeof kKeyNames} */ (e.key)];
    return { type: 'key', name, character: 0, modifiers };
  }
  // Alt with a letter types something else on some keyboards (Option+C):
  // the key's place names it.
  if (e.altKey && !e.ctrlKey && e.code === 'KeyC') return { type: 'key', name: 0, character: 99, modifiers };
  const chars = [...e.key];
  if (chars.length === 1)
    return { type: 'key', name: 0, character: /** @type {number} */ (chars[0].codePointAt(0)), modifiers };
  return null;
}

/** The keyboard bytes made of the keys typed, in order, until the program reads them. */
export class KeyQueue {
  constructor() {
    /** @type {Uint8Array[]} */
    this.pending = [];
  }

  get empty() {
    return this.pending.length === 0;
  }

  /** @param {Uint8Array} bytes */
  push(bytes) {
    if (bytes.length > 0) this.pending.push(bytes);
  }

  /**
   * Up to `capacity` of the bytes, oldest first.
   * @param {number} capacity
   * @returns {Uint8Array}
   */
  take(capacity) {
    const first = this.pending[0];
    if (!first) return new Uint8Array(0);
    if (first.length <= capacity) {
      this.pending.shift();
      return first;
    }
    this.pending[0] = first.subarray(capacity);
    return first.subarray(0, capacity);
  }
}
