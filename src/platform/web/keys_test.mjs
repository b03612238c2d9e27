// @ts-check
// Keys: each keyboard event as the key message web_keys.h reads, and the
// queue that hands the program their bytes in order, as much as it asks.
import assert from 'node:assert/strict';
import test from 'node:test';

import { KeyQueue, keyMessage } from './keys.mjs';

const press = (key, more = {}) => ({ key, code: '', altKey: false, ctrlKey: false, shiftKey: false, ...more });

test('each key as its message', () => {
  /** @type {[any, any][]} */
  const cases = [
    [press('ArrowLeft'), { name: 1, character: 0, modifiers: 0 }],
    [press('ArrowDown'), { name: 4, character: 0, modifiers: 0 }],
    [press('Escape'), { name: 5, character: 0, modifiers: 0 }],
    [press('Tab', { shiftKey: true }), { name: 6, character: 0, modifiers: 4 }],
    [press('Enter'), { name: 7, character: 0, modifiers: 0 }],
    [press('Backspace', { ctrlKey: true }), { name: 8, character: 0, modifiers: 2 }],
    [press('q'), { name: 0, character: 113, modifiers: 0 }],
    [press('Ä', { shiftKey: true }), { name: 0, character: 0xc4, modifiers: 4 }],
    [press('😀'), { name: 0, character: 0x1f600, modifiers: 0 }],
    // Option+C types "ç" on a Mac: the key's place says it is Alt+C.
    [press('ç', { altKey: true, code: 'KeyC' }), { name: 0, character: 99, modifiers: 1 }],
    [press('c', { altKey: true, ctrlKey: true, code: 'KeyC' }), { name: 0, character: 99, modifiers: 3 }],
  ];
  for (const [event, message] of cases) assert.deepEqual(keyMessage(event), { type: 'key', ...message }, event.key);
  for (const key of ['Shift', 'F1', 'Dead', 'Unidentified']) assert.equal(keyMessage(press(key)), null, key);
});

test('the queue gives the bytes in order, no more than asked, and nothing when empty', () => {
  const queue = new KeyQueue();
  assert.ok(queue.empty);
  assert.equal(queue.take(8).length, 0);
  queue.push(Uint8Array.of(1, 2, 3));
  queue.push(new Uint8Array(0));
  queue.push(Uint8Array.of(4));
  assert.deepEqual([...queue.take(2)], [1, 2]);
  assert.deepEqual([...queue.take(2)], [3]);
  assert.ok(!queue.empty);
  assert.deepEqual([...queue.take(2)], [4]);
  assert.ok(queue.empty);
});
