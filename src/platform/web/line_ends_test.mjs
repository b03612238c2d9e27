// @ts-check
// Line ends: a file told by its first bytes to end its lines in LF alone,
// and read as CR LF chunk by chunk, whatever the chunks' bounds.
import assert from 'node:assert/strict';
import test from 'node:test';

import { LfToCrLf, endsInLfOnly } from './line_ends.mjs';

const bytes = (/** @type {string} */ text) => Uint8Array.from([...text].map((c) => c.charCodeAt(0)));
const text = (/** @type {Uint8Array} */ b) => String.fromCharCode(...b);

test('a file whose lines end in LF alone', () => {
  /** @type {[string, boolean][]} */
  const cases = [
    ['[White "A"]\n[Black "B"]\n', true],
    ['[White "A"]\r\n[Black "B"]\n', false],
    ['no line end at all', false],
    ['', false],
    ['\n', true],
    ['a\r\rb', false],
    ['x\r\n', false],
  ];
  for (const [file, lfOnly] of cases) assert.equal(endsInLfOnly(bytes(file)), lfOnly, JSON.stringify(file));
});

/** The definition: each LF that no CR precedes, in the whole file. */
const defined = (/** @type {string} */ file) => file.replace(/(?<!\r)\n/g, '\r\n');

test('LF read as CR LF across every cut of the file into chunks', () => {
  const files = ['a\nb\r\nc\rd\n\n\r\r\ne', '\n', '\r', '\r\n', '\n\r', 'x\r', '\rx\n', '', 'plain'];
  for (const file of files) {
    // Every way to cut the file in two and in three.
    for (let i = 0; i <= file.length; ++i) {
      for (let j = i; j <= file.length; ++j) {
        const converter = new LfToCrLf();
        const parts = [file.slice(0, i), file.slice(i, j), file.slice(j)].map((p) => text(converter.convert(bytes(p))));
        assert.equal(parts.join(''), defined(file), `${JSON.stringify(file)} cut at ${i}, ${j}`);
      }
    }
  }
});

test('a random file of a megabyte, in random chunks', () => {
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const alphabet = ['a', '\n', '\r', '[', ' '];
  let file = '';
  while (file.length < 1 << 20) file += alphabet[Math.floor(random() * alphabet.length)];
  const converter = new LfToCrLf();
  let out = '';
  for (let at = 0; at < file.length;) {
    const size = Math.floor(random() * 70000);
    out += text(converter.convert(bytes(file.slice(at, at + size))));
    at += size;
  }
  assert.equal(out, defined(file));
});
