// @ts-check
// The game file of a chosen archive: the one it holds, the reason when it
// holds none or is no archive, and nothing once the choice was put away
// (another file chosen meanwhile) while the archive was being read.
import assert from 'node:assert/strict';
import test from 'node:test';

import { zipOf } from '../../../tests/support/zip_writer.mjs';
import { ZipChoice } from './zip_choice.mjs';

/** A list's element as ZipChoice uses it, without a document. */
const box = () => /** @type {any} */ ({ hidden: true, replaceChildren() {} });

test('the one game file of an archive, the reasons for none, and nothing after a clear', async () => {
  const choice = new ZipChoice(box(), /** @type {any} */ (null));
  const one = new File([zipOf([{ name: 'a/club.pgn', data: Buffer.from('[White "A"]\r\n') }])], 'one.zip');
  const file = await choice.gameFileOf(one);
  assert.ok(file instanceof File);
  assert.equal(file.name, 'club.pgn');
  const none = new File([zipOf([{ name: 'readme.txt', data: Buffer.from('x') }])], 'none.zip');
  assert.match(String(await choice.gameFileOf(none)), /^none\.zip holds no game file/);
  assert.match(String(await choice.gameFileOf(new File(['no zip'], 'not.zip'))), /^not\.zip cannot be read/);
  // Another file chosen while the archive is read: its file is not run.
  const reading = choice.gameFileOf(one);
  choice.clear();
  assert.equal(await reading, null);
});
