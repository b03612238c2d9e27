// @ts-check
// A player's name as a person reads it. The listings hold the 25 bytes that
// the game file gave, in whatever character set it was written: most files
// of today hold UTF-8, older ones Windows-1252 (or Latin-1, which it
// contains). The name is shown as UTF-8 when its bytes are UTF-8, a
// character cut short by the 25-byte field at its end included, else as
// Windows-1252; trailing blanks go, and a blank name shows as a mark of its
// own. This is for reading only: the listings' bytes and the grid's code
// page 437 glyphs stay as they are.

/** What a name of blanks only shows as. */
export const kBlankName = '(no name)';

const utf8 = new TextDecoder('utf-8', { fatal: true });

/**
 * Windows-1252's characters for 0x80 to 0x9F (the five it leaves unused
 * stand for themselves, as browsers decode them); the other bytes are
 * Latin-1's, the code points of the same value.
 */
const kWindows1252High =
  '\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F' +
  '\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178';

/** @param {Uint8Array} bytes */
function windows1252(bytes) {
  let text = '';
  for (const b of bytes) text += b >= 0x80 && b < 0xa0 ? kWindows1252High[b - 0x80] : String.fromCharCode(b);
  return text;
}

/**
 * How many bytes at the end begin a UTF-8 character that does not end
 * there: 0 when the last character is whole (or the bytes are not UTF-8).
 * @param {Uint8Array} bytes
 */
function cutCharacterBytes(bytes) {
  for (let back = 1; back <= Math.min(3, bytes.length); ++back) {
    const byte = bytes[bytes.length - back];
    if ((byte & 0xc0) === 0x80) continue; // a continuation byte: look further back
    const length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

/**
 * The text of a name's bytes.
 * @param {Uint8Array} bytes the field's bytes, trailing blanks included
 * @returns {string}
 */
export function nameText(bytes) {
  let end = bytes.length;
  while (end > 0 && bytes[end - 1] === 32) --end;
  if (end === 0) return kBlankName;
  const name = bytes.subarray(0, end);
  // A name cut at the field's end may end inside a character: that part is
  // shown as one replacement mark, where the rest shows UTF-8 of its own
  // (a character beyond ASCII); otherwise the last byte is as likely a
  // Windows-1252 letter.
  const cut = end === bytes.length ? cutCharacterBytes(name) : 0;
  try {
    const text = utf8.decode(name.subarray(0, name.length - cut));
    if (!cut) return text;
    if ([...text].some((c) => c.charCodeAt(0) > 0x7f)) return `${text}\uFFFD`;
  } catch {
    // not UTF-8
  }
  return windows1252(name);
}
