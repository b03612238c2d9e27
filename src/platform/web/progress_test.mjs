// @ts-check
// The words of the progress bar: the share, the size, the time.
import assert from 'node:assert/strict';
import test from 'node:test';

import { progressText, shareRead, sizeText } from './progress.mjs';

test('sizes in the unit that suits them', () => {
  for (const [bytes, text] of /** @type {[number, string][]} */ ([
    [0, '0 bytes'],
    [1023, '1023 bytes'],
    [1024, '1.0 KiB'],
    [1536, '1.5 KiB'],
    [200 << 20, '200.0 MiB'],
    [1049856758, '1,001.2 MiB'],
    [3 * 2 ** 30, '3.0 GiB'],
    [5 * 2 ** 50, '5,120.0 TiB'],
  ])) {
    assert.equal(sizeText(bytes), text, String(bytes));
  }
});

test('the share read, whole percents, never past the whole file', () => {
  assert.equal(progressText(0, 2048, 0), '0 % of 2.0 KiB read, 0.0 s');
  assert.equal(progressText(1023, 2048, 1234), '49 % of 2.0 KiB read, 1.2 s');
  assert.equal(progressText(2048, 2048, 60000), '100 % of 2.0 KiB read, 60.0 s');
  assert.equal(shareRead(2100, 2048), 1); // LF read as CR LF: more bytes than the file holds
  assert.equal(shareRead(0, 0), 1); // an empty file is read at once
  assert.equal(progressText(3 << 20, null, 2500), '3.0 MiB read, 2.5 s'); // a gzip file's content
});
