// @ts-check
// The slice reader: a worker of its own that reads the game file for the
// run's worker, in slices, by several streams side by side. The browser
// hands a stream some tens of KiB at a time with a wait between, and
// streams side by side overlap those waits: one stream of the file is
// slower than the program. Stream k of an open file reads slices k,
// k + streams, k + 2 × streams, ..., each slice a stream of its own, into
// the buffers it was lent (read straight into them), and hands each buffer
// over with its slice; the run's side (slice_reader.mjs) takes the slices
// in order and lends each buffer back to its stream once it is used up. So
// the browser reads ahead while the program computes, and no more than the
// lent buffers is ever held: no garbage for every slice, no copy of the file.
//
// Its messages, on the port the page joined it to the run's worker by:
//
// | message  | from  | fields                                    | meaning                                          |
// |----------|-------|-------------------------------------------|--------------------------------------------------|
// | `open`   | run   | id, file, sliceBytes, streams, buffers, gzip | read `file` as open `id`; buffers[k × each ..] are stream k's; gzip: the file's content inflated, by one stream |
// | `buffer` | run   | id, stream, buffer                        | a buffer of `stream`'s, used up, lent back       |
// | `close`  | run   | id                                        | stop reading open `id`; its buffers are dropped  |
// | `slice`  | slice | id, index, bytes                          | slice `index` of open `id`, in a lent buffer     |
// | `failed` | slice | id, index, name                           | slice `index` could not be read (the exception's name) |
// | `end`    | slice | id, count                                 | an inflated open ends after `count` slices       |
//
// A slice that fails ends its stream: the bytes read into its buffer are
// lost, as a system's failed read of a block gives none of it.
//
// A gzip file is read as what it holds: its content inflated as it streams
// (the browser's DecompressionStream), in order, by one stream, each slice
// a buffer filled to the brim; its size is known only at its end, which
// `end` tells. Data that does not inflate fails the slice where it stops,
// after the bytes before it.

/**
 * @typedef {{ postMessage(message: any, transfer?: Transferable[]): void,
 *   onmessage: ((event: MessageEvent) => void) | null }} Port
 * @typedef {{ free: ArrayBuffer[], wake: (() => void) | null, closed: boolean,
 *   reader: ReadableStreamDefaultReader<Uint8Array> | ReadableStreamBYOBReader | ReadableStreamDefaultReader<any> | null }} Stream
 */

/**
 * Reads `buffer.byteLength` bytes at most of `blob` into `buffer`: the
 * filled view (its buffer may be a new one: a BYOB read moves it).
 * @param {Blob} blob
 * @param {ArrayBuffer} buffer
 * @param {Stream} stream
 * @returns {Promise<Uint8Array>}
 */
async function readInto(blob, buffer, stream) {
  const reader = blob.stream().getReader({ mode: 'byob' });
  stream.reader = reader;
  let filled = 0;
  try {
    while (filled < buffer.byteLength) {
      const { done, value } = await reader.read(new Uint8Array(buffer, filled));
      if (value) buffer = /** @type {ArrayBuffer} */ (value.buffer);
      if (done || !value) break;
      filled += value.length;
    }
  } finally {
    stream.reader = null;
  }
  return new Uint8Array(buffer, 0, filled);
}

/**
 * Waits until the stream has a free buffer: false when it was closed
 * meanwhile.
 * @param {Stream} stream
 */
async function bufferFree(stream) {
  if (stream.free.length === 0) {
    await new Promise((resolve) => {
      stream.wake = () => resolve(undefined);
    });
    stream.wake = null;
  }
  return !stream.closed;
}

/**
 * One stream of an open file: its slices in turn, each into a free buffer.
 * @param {Port} port
 * @param {{ id: number, file: Blob, sliceBytes: number, streams: number }} open
 * @param {number} first
 * @param {Stream} stream
 */
async function streamSlices(port, open, first, stream) {
  const { id, file, sliceBytes, streams } = open;
  for (let index = first; index * sliceBytes < file.size && !stream.closed; index += streams) {
    if (!(await bufferFree(stream))) return;
    const buffer = /** @type {ArrayBuffer} */ (stream.free.pop());
    let bytes;
    try {
      bytes = await readInto(file.slice(index * sliceBytes, (index + 1) * sliceBytes), buffer, stream);
    } catch (e) {
      if (!stream.closed) port.postMessage({ type: 'failed', id, index, name: e instanceof Error ? e.name : 'Error' });
      return;
    }
    if (stream.closed) return;
    port.postMessage({ type: 'slice', id, index, bytes }, [bytes.buffer]);
  }
}

/**
 * The inflated content of a gzip file, slice after slice into the free
 * buffers, then its end.
 * @param {Port} port
 * @param {{ id: number, file: Blob }} open
 * @param {Stream} stream
 */
async function streamInflated(port, open, stream) {
  const { id, file } = open;
  const reader = file.stream().pipeThrough(new DecompressionStream('gzip')).getReader();
  stream.reader = reader;
  /** @type {Uint8Array} the inflated bytes not yet in a slice */
  let left = new Uint8Array(0);
  let done = false;
  for (let index = 0; !stream.closed; ++index) {
    if (!(await bufferFree(stream))) return;
    const slice = new Uint8Array(/** @type {ArrayBuffer} */ (stream.free.pop()));
    let filled = 0;
    try {
      while (filled < slice.length) {
        if (left.length === 0) {
          if (done) break;
          const chunk = await reader.read();
          if (chunk.done) {
            done = true;
            break;
          }
          left = chunk.value;
        }
        const n = Math.min(left.length, slice.length - filled);
        slice.set(left.subarray(0, n), filled);
        filled += n;
        left = left.subarray(n);
      }
    } catch (e) {
      if (stream.closed) return;
      // The bytes inflated before the fault, then the failure where they stop.
      if (filled > 0)
        port.postMessage({ type: 'slice', id, index: index++, bytes: slice.subarray(0, filled) }, [slice.buffer]);
      port.postMessage({ type: 'failed', id, index, name: e instanceof Error ? e.name : 'Error' });
      return;
    }
    if (stream.closed) return;
    if (filled > 0) port.postMessage({ type: 'slice', id, index, bytes: slice.subarray(0, filled) }, [slice.buffer]);
    else stream.free.push(slice.buffer);
    if (done && left.length === 0) {
      port.postMessage({ type: 'end', id, count: filled > 0 ? index + 1 : index });
      return;
    }
  }
}

/**
 * Serves the run's worker on `port`.
 * @param {Port} port
 */
export function serveSlices(port) {
  /** @type {Map<number, Stream[]>} */
  const opens = new Map();
  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'open') {
      const each = m.buffers.length / m.streams;
      const streams = Array.from({ length: m.streams }, (_, k) => ({
        free: m.buffers.slice(k * each, (k + 1) * each),
        wake: null,
        closed: false,
        reader: null,
      }));
      opens.set(m.id, streams);
      if (m.gzip) streamInflated(port, m, streams[0]);
      else streams.forEach((stream, k) => streamSlices(port, m, k, stream));
    } else if (m.type === 'buffer') {
      const stream = opens.get(m.id)?.[m.stream];
      if (!stream) return;
      stream.free.push(m.buffer);
      if (stream.wake) stream.wake();
    } else if (m.type === 'close') {
      for (const stream of opens.get(m.id) || []) {
        stream.closed = true;
        if (stream.wake) stream.wake();
        if (stream.reader) stream.reader.cancel().catch(() => {});
      }
      opens.delete(m.id);
    }
  };
}
