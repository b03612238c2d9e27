// @ts-check
// A game file read as the program reads it on the page, for the node tests:
// through a slice reader of small slices (64 bytes, three streams of two
// buffers) joined to its worker side by a channel, `size` bytes a read,
// giving every byte read and the failure that ended the reads, if any.
import { SliceReader } from '../../src/platform/web/slice_reader.mjs';
import { serveSlices } from '../../src/platform/web/slice_worker.mjs';

/** The small slices the tests read through. */
export const kSmallSlices = { sliceBytes: 64, streams: 3, buffersEach: 2 };

/**
 * Every byte of open `handle`, read `size` at a time.
 * @param {SliceReader} reader
 * @param {number} handle
 * @param {number} size
 * @returns {Promise<{ bytes: Buffer, failure: string | null }>}
 */
export async function readAll(reader, handle, size) {
  /** @type {Uint8Array[]} */
  const chunks = [];
  for (;;) {
    const result = await new Promise((resolve) =>
      reader.read(handle, size, (bytes) => chunks.push(bytes.slice()), resolve),
    );
    if (typeof result === 'string') return { bytes: Buffer.concat(chunks), failure: result };
    if (result === 0) return { bytes: Buffer.concat(chunks), failure: null };
  }
}

/**
 * A file read through a slice reader of small slices, `size` at a time.
 * @param {Blob} file
 * @param {number} size
 * @param {boolean} [crlf] each LF that no CR precedes read as CR LF
 */
export async function readThrough(file, size, crlf = false) {
  const channel = new MessageChannel();
  serveSlices(channel.port2);
  const reader = new SliceReader(kSmallSlices);
  reader.attach(channel.port1);
  try {
    const handle = reader.open(file, crlf);
    const read = await readAll(reader, handle, size);
    reader.close(handle);
    return read;
  } finally {
    channel.port1.close(); // a read that fails must not leave the test waiting on the channel
  }
}
