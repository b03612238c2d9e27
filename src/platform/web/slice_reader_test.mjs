// @ts-check
// The slice reader, run side and worker side joined by a channel as in the
// page: the program's reads give the file's bytes in order whatever order
// the slices come in, no stream reads further ahead than its lent buffers,
// and a slice that cannot be read fails the read that reaches it.
import assert from 'node:assert/strict';
import test from 'node:test';
import { gzipSync } from 'node:zlib';

import { kSmallSlices, readAll, readThrough } from '../../../tests/support/slice_reads.mjs';
import { SliceReader, firstBytes } from './slice_reader.mjs';
import { serveSlices } from './slice_worker.mjs';

/** A file of `size` bytes whose byte i is i * 7 mod 251. */
function fileOf(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; ++i) bytes[i] = (i * 7) % 251;
  return new Blob([bytes]);
}

test('reads give the whole file in order, for read sizes across the slices', async () => {
  const file = fileOf(1000);
  const expected = Buffer.from(await file.arrayBuffer());
  for (const size of [1, 7, 64, 100, 5000]) {
    const { bytes, failure } = await readThrough(file, size, false);
    assert.equal(failure, null);
    assert.deepEqual(bytes, expected, `reads of ${size}`);
  }
});

test('slices that come in any order are read in file order', async () => {
  // A slice reader of the test's: it answers an open with every slice at
  // once, the last first, each in a buffer of its own.
  const file = fileOf(500);
  const expected = Buffer.from(await file.arrayBuffer());
  const channel = new MessageChannel();
  channel.port2.onmessage = async (event) => {
    const m = event.data;
    if (m.type !== 'open') return;
    for (let index = Math.ceil(500 / 64) - 1; index >= 0; --index) {
      const bytes = new Uint8Array(await file.slice(index * 64, (index + 1) * 64).arrayBuffer());
      channel.port2.postMessage({ type: 'slice', id: m.id, index, bytes }, [bytes.buffer]);
    }
  };
  const reader = new SliceReader(kSmallSlices);
  reader.attach(channel.port1);
  const { bytes } = await readAll(reader, reader.open(file), 50);
  assert.deepEqual(bytes, expected);
  channel.port1.close();
});

test('no stream reads further ahead than the buffers it was lent', async () => {
  // The worker's side alone, with a run that never gives a buffer back.
  const channel = new MessageChannel();
  serveSlices(channel.port2);
  const seen = [];
  channel.port1.onmessage = (event) => seen.push(event.data.index);
  const buffers = Array.from({ length: 6 }, () => new ArrayBuffer(64));
  channel.port1.postMessage(
    { type: 'open', id: 1, file: fileOf(64 * 40), sliceBytes: 64, streams: 3, buffers },
    buffers,
  );
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.deepEqual(
    seen.sort((a, b) => a - b),
    [0, 1, 2, 3, 4, 5],
  );
  // A buffer lent back to stream 1 lets it read its next slice, 7.
  const back = new ArrayBuffer(64);
  channel.port1.postMessage({ type: 'buffer', id: 1, stream: 1, buffer: back }, [back]);
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.deepEqual(seen.slice(6), [7]);
  channel.port1.postMessage({ type: 'close', id: 1 });
  channel.port1.close();
});

test('a slice that cannot be read fails the read that reaches it, after the bytes before it', async () => {
  const file = fileOf(300);
  const expected = Buffer.from(await file.slice(0, 128).arrayBuffer());
  const channel = new MessageChannel();
  channel.port2.onmessage = async (event) => {
    const m = event.data;
    if (m.type !== 'open') return;
    channel.port2.postMessage({ type: 'failed', id: m.id, index: 2, name: 'NotReadableError' });
    for (const index of [1, 0, 3]) {
      const bytes = new Uint8Array(await file.slice(index * 64, (index + 1) * 64).arrayBuffer());
      channel.port2.postMessage({ type: 'slice', id: m.id, index, bytes }, [bytes.buffer]);
    }
  };
  const reader = new SliceReader(kSmallSlices);
  reader.attach(channel.port1);
  const { bytes, failure } = await readAll(reader, reader.open(file), 1000);
  assert.equal(failure, 'EIO');
  assert.deepEqual(bytes, expected);
  channel.port1.close();
});

test('without a slice reader an empty file reads as empty and any other fails', async () => {
  const reader = new SliceReader(kSmallSlices);
  reader.fail();
  assert.deepEqual(await readAll(reader, reader.open(new Blob([])), 10), { bytes: Buffer.alloc(0), failure: null });
  assert.equal((await readAll(reader, reader.open(fileOf(10)), 10)).failure, 'EIO');
});

test('an open that reads LF as CR LF gives the converted file, whatever the slices and reads', async () => {
  // LF alone, CR LF, a lone CR, and a CR at a slice's end (byte 63) with its
  // LF at the next one's start (byte 64); 16 slices, more than the lent
  // buffers, so each buffer must come back.
  let text = 'a\nbb\r\ncc\rdd\n\n';
  text += 'x'.repeat(63 - text.length) + '\r\n' + 'y\n'.repeat(200) + '\r' + 'z\n'.repeat(300);
  const file = new Blob([Buffer.from(text, 'latin1')]);
  const expected = Buffer.from(text.replace(/(?<!\r)\n/g, '\r\n'), 'latin1');
  for (const size of [1, 7, 64, 100, 5000]) {
    const { bytes, failure } = await readThrough(file, size, true);
    assert.equal(failure, null);
    assert.deepEqual(bytes, expected, `reads of ${size}`);
  }
});

test('a gzip file is read as its content, inflated as it streams; a cut one fails where its data stops', async () => {
  let text = '';
  for (let i = 0; i < 400; ++i) text += `line ${i * 7919}\n`;
  const content = Buffer.from(text, 'latin1');
  const gzip = new File([gzipSync(content)], 'g.pgn.gz');
  for (const size of [1, 7, 64, 5000]) {
    const { bytes, failure } = await readThrough(gzip, size);
    assert.equal(failure, null);
    assert.deepEqual(bytes, content, `reads of ${size}`);
  }
  // Its LF read as CR LF too.
  const crlf = await readThrough(gzip, 100, true);
  assert.deepEqual(crlf.bytes, Buffer.from(text.replace(/\n/g, '\r\n'), 'latin1'));
  // Cut short: the bytes it inflates to, then the read error.
  const whole = gzipSync(content);
  const cut = await readThrough(new File([whole.subarray(0, whole.length / 2)], 'g.pgn.gz'), 100);
  assert.equal(cut.failure, 'EIO');
  assert.ok(cut.bytes.length < content.length);
  assert.deepEqual(cut.bytes, content.subarray(0, cut.bytes.length));
  // Empty content, and a file that is not gzip at all.
  assert.deepEqual(await readThrough(new File([gzipSync(Buffer.alloc(0))], 'g.pgn.gz'), 100), {
    bytes: Buffer.alloc(0),
    failure: null,
  });
  assert.equal((await readThrough(new File(['not gzip'], 'g.pgn.gz'), 100)).failure, 'EIO');
});

test('an inflated file reads no further ahead than the buffers it was lent', async () => {
  const channel = new MessageChannel();
  serveSlices(channel.port2);
  const seen = [];
  channel.port1.onmessage = (event) => seen.push(event.data.type + ' ' + event.data.index);
  const buffers = Array.from({ length: 3 }, () => new ArrayBuffer(64));
  const file = new Blob([gzipSync(Buffer.alloc(64 * 40, 65))]);
  channel.port1.postMessage({ type: 'open', id: 1, file, sliceBytes: 64, streams: 1, buffers, gzip: true }, buffers);
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual(seen, ['slice 0', 'slice 1', 'slice 2']);
  channel.port1.postMessage({ type: 'close', id: 1 });
  channel.port1.close();
});

// A read that waited for ever for the lost slice would hang the run: the
// test fails after a while instead.
test(
  'a slice reader lost in the middle of a file: the read fails at the first slice it did not give',
  { timeout: 10000 },
  async () => {
    // A slice reader of the test's that gives the first two slices and is
    // then lost.
    const file = fileOf(500);
    const expected = Buffer.from(await file.arrayBuffer()).subarray(0, 128);
    const channel = new MessageChannel();
    const reader = new SliceReader(kSmallSlices);
    channel.port2.onmessage = async (event) => {
      const m = event.data;
      if (m.type !== 'open') return;
      for (const index of [0, 1]) {
        const bytes = new Uint8Array(await file.slice(index * 64, (index + 1) * 64).arrayBuffer());
        channel.port2.postMessage({ type: 'slice', id: m.id, index, bytes }, [bytes.buffer]);
      }
      setTimeout(() => reader.fail(), 50);
    };
    reader.attach(channel.port1);
    try {
      const { bytes, failure } = await readAll(reader, reader.open(file), 50);
      assert.equal(failure, 'EIO');
      assert.deepEqual(bytes, expected);
    } finally {
      channel.port1.close();
    }
  },
);

test("the first bytes of a game file as the program reads it: a gzip file's inflated", async () => {
  const content = Buffer.from('[White "A"]\n'.repeat(10000), 'latin1');
  for (const file of [new File([content], 'g.pgn'), new File([gzipSync(content)], 'g.pgn.GZ')]) {
    assert.deepEqual(Buffer.from(await firstBytes(file, 1000)), content.subarray(0, 1000), file.name);
    assert.equal((await firstBytes(file, 1 << 20)).length, content.length, file.name);
  }
});
