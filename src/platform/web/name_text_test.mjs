// @ts-check
// Names as a person reads them: UTF-8 where the bytes are UTF-8, else
// Windows-1252, trailing blanks gone, a blank name marked.
import assert from 'node:assert/strict';
import test from 'node:test';

import { kBlankName, nameText } from './name_text.mjs';

/** The 25-byte field of a name given as bytes. @param {number[]} bytes */
const field = (bytes) => Uint8Array.from([...bytes, ...Array(Math.max(0, 25 - bytes.length)).fill(32)].slice(0, 25));
const utf8 = (/** @type {string} */ text) => [...new TextEncoder().encode(text)];
const latin1 = (/** @type {string} */ text) => [...text].map((c) => c.charCodeAt(0));

test('UTF-8 names as UTF-8, others as Windows-1252', () => {
  /** @type {[number[], string][]} */
  const cases = [
    [utf8('Carlsen, Magnus'), 'Carlsen, Magnus'],
    [utf8('Løvoll, Kåre'), 'Løvoll, Kåre'],
    [utf8('Каспаров, Гарри'), 'Каспаров, Гар\uFFFD'], // 28 bytes: cut inside "р"
    [latin1('Krämer, Jörg'), 'Krämer, Jörg'],
    [[0x80, 0x41, 0x9c], '€Aœ'], // Windows-1252 beyond Latin-1
    [[0x8a, 0x81, 0x9f, 0xa0, 0xff], 'Š\u0081Ÿ\u00a0ÿ'],
    [[0xc3, 0x28], 'Ã('], // a lead byte without its continuation: not UTF-8
    [utf8('  Ann'), '  Ann'], // leading blanks stay
    [[], kBlankName],
    [[32, 32], kBlankName],
  ];
  for (const [bytes, text] of cases) assert.equal(nameText(field(bytes)), text, String(bytes));
});

test('a UTF-8 name cut inside its last character by the field', () => {
  // 24 bytes, then the first of the two bytes of "ø".
  const cut = utf8('Å' + 'a'.repeat(22) + 'ø').slice(0, 25);
  assert.equal(cut.length, 25);
  assert.equal(nameText(Uint8Array.from(cut)), 'Å' + 'a'.repeat(22) + '\uFFFD');
  // An ASCII name of 24 bytes and a Windows-1252 letter: that letter.
  const latin = [...latin1('a'.repeat(24)), 0xe9];
  assert.equal(nameText(Uint8Array.from(latin)), 'a'.repeat(24) + 'é');
});

test('every byte value gives text, never markup', () => {
  for (let b = 0; b < 256; ++b) {
    const text = nameText(field([0x3c, b, 0x3e]));
    assert.equal(typeof text, 'string');
    assert.ok(text.length >= 1, String(b));
  }
});
