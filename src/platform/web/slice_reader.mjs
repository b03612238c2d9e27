// @ts-check
// The run's side of the slice reader (slice_worker.mjs, where its messages
// are listed): the game file's reads as the program makes them. Each open
// of the file lends the slice reader its buffers and gets the file's
// slices back in any order; a read takes them strictly in file order,
// without waiting when the next one is in, and lends each buffer back to
// the stream that filled it once the program has its bytes. A read past a
// slice that could not be read gives that failure; without a slice reader
// (it failed to load) every read of a non-empty file fails. An open with
// LF line ends read as CR LF (line_ends.mjs) converts each slice as it is
// taken, in file order, and lends its buffer back at once: the converted
// slice is then the only copy held. A gzip file is read as its content,
// inflated by the slice reader as it streams; how many slices it has is
// known at its end.

import { errorName } from './host_errors.mjs';
import { LfToCrLf } from './line_ends.mjs';

/** The type of a file made to be read as the gzip content it holds (a file of a zip archive: zip_reader.mjs). */
export const kGzipType = 'application/gzip';

/**
 * Whether a game file is read as the gzip content it holds: by the type it
 * was made with, or its name.
 * @param {Blob} file
 */
export function isGzipFile(file) {
  return file.type === kGzipType || (file instanceof File && /\.gz$/i.test(file.name));
}

/**
 * The first bytes of a game file as the program reads them (a gzip file's
 * inflated), `count` at most: for a look at them before a run.
 * @param {File} file
 * @param {number} count
 * @returns {Promise<Uint8Array>}
 */
export async function firstBytes(file, count) {
  if (!isGzipFile(file)) return new Uint8Array(await file.slice(0, count).arrayBuffer());
  const reader = file.stream().pipeThrough(new DecompressionStream('gzip')).getReader();
  /** @type {Uint8Array[]} */
  const chunks = [];
  let size = 0;
  try {
    while (size < count) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes.subarray(0, count);
}

/** Slices of 2 MiB, read by six streams side by side, two buffers each (24 MiB ahead at most). */
export const kSliceOptions = Object.freeze({ sliceBytes: 2 << 20, streams: 6, buffersEach: 2 });

/**
 * @typedef {import('./slice_worker.mjs').Port} Port
 * @typedef {{ sliceBytes: number, streams: number, buffersEach: number }} SliceOptions
 * @typedef {(bytes: Uint8Array) => void} Put
 * @typedef {(result: number | string) => void} Done
 */

/** One open of the game file. */
class OpenFile {
  /**
   * @param {Port | null} port
   * @param {number} id
   * @param {Blob} file
   * @param {SliceOptions} options
   * @param {boolean} crlf whether each LF that no CR precedes is read as CR LF
   */
  constructor(port, id, file, options, crlf) {
    const gzip = isGzipFile(file);
    this.port = port;
    this.id = id;
    this.options = options;
    // An inflated file is read by one stream, which has every buffer.
    this.streams = gzip ? 1 : options.streams;
    this.crlf = crlf ? new LfToCrLf() : null;
    /** @type {Uint8Array | null} the rest of the converted slice `next` */
    this.converted = null;
    /** @type {Map<number, Uint8Array>} index -> bytes; the slices come in any order */
    this.slices = new Map();
    this.next = 0; // the slice the next read takes from
    // The slices there are: an inflated file's are known at its end.
    this.count = gzip ? Infinity : Math.ceil(file.size / options.sliceBytes);
    this.failedAt = Infinity; // the first slice that could not be read
    this.failure = 'EIO';
    /** @type {(() => void) | null} */
    this.waiter = null;
    if (this.count === 0) return;
    if (!port) {
      this.failedAt = 0;
      return;
    }
    const buffers = Array.from(
      { length: options.streams * options.buffersEach },
      () => new ArrayBuffer(options.sliceBytes),
    );
    port.postMessage(
      { type: 'open', id, file, sliceBytes: options.sliceBytes, streams: this.streams, buffers, gzip },
      buffers,
    );
  }

  /** @param {any} m a `slice`, `failed` or `end` message of this open */
  take(m) {
    if (m.type === 'slice') {
      this.slices.set(m.index, m.bytes);
    } else if (m.type === 'end') {
      this.count = m.count;
    } else if (m.index < this.failedAt) {
      this.failedAt = m.index;
      this.failure = errorName(m.name);
    }
    this.wake();
  }

  /** The slice reader is gone: what it has not read cannot be read. */
  lost() {
    let missing = this.next;
    while (this.slices.has(missing)) ++missing;
    if (missing < this.count) this.failedAt = Math.min(this.failedAt, missing);
    this.wake();
  }

  wake() {
    const waiter = this.waiter;
    this.waiter = null;
    if (waiter) waiter();
  }

  /**
   * Copies up to `size` bytes of the file, from where the last read ended,
   * with put(bytes), then completes the read with done(count), done(0) at
   * the end, or done(errno name).
   * @param {number} size
   * @param {Put} put
   * @param {Done} done
   */
  read(size, put, done) {
    if (this.crlf && !this.converted) {
      const taken = this.slices.get(this.next);
      if (taken) {
        this.slices.delete(this.next);
        this.converted = this.crlf.convert(taken);
        this.lendBack(this.next, taken);
      }
    }
    const slice = this.crlf ? this.converted : this.slices.get(this.next);
    if (slice) {
      const n = Math.min(size, slice.length);
      put(slice.subarray(0, n));
      const rest = slice.subarray(n);
      if (this.crlf) {
        this.converted = rest.length > 0 ? rest : null;
      } else if (rest.length > 0) {
        this.slices.set(this.next, rest);
      } else {
        this.slices.delete(this.next);
        this.lendBack(this.next, slice);
      }
      if (rest.length === 0) ++this.next;
      return done(n);
    }
    if (this.next >= this.failedAt) return done(this.failure);
    if (this.next >= this.count) return done(0);
    this.waiter = () => this.read(size, put, done);
  }

  /**
   * A slice's buffer back to the stream that filled it.
   * @param {number} index
   * @param {Uint8Array} slice
   */
  lendBack(index, slice) {
    const stream = index % this.streams;
    this.port?.postMessage({ type: 'buffer', id: this.id, stream, buffer: slice.buffer }, [slice.buffer]);
  }

  close() {
    if (this.count > 0) this.port?.postMessage({ type: 'close', id: this.id });
  }
}

/** The opens of a run, over its port to the slice reader. */
export class SliceReader {
  /** @param {SliceOptions} options */
  constructor(options = kSliceOptions) {
    this.options = options;
    /** @type {Port | null} */
    this.port = null;
    /** @type {Map<number, OpenFile>} */
    this.opens = new Map();
    this.nextId = 1;
  }

  /** @param {Port} port the port to the slice reader */
  attach(port) {
    this.port = port;
    port.onmessage = (event) => this.opens.get(event.data.id)?.take(event.data);
  }

  /** The slice reader failed: reads that need it fail from here on. */
  fail() {
    this.port = null;
    for (const open of this.opens.values()) open.lost();
  }

  /**
   * @param {Blob} file read as the gzip content it holds where isGzipFile says so
   * @param {boolean} [crlf] whether each LF that no CR precedes is read as CR LF
   * @returns {number} the open's handle
   */
  open(file, crlf = false) {
    const id = this.nextId++;
    this.opens.set(id, new OpenFile(this.port, id, file, this.options, crlf));
    return id;
  }

  /** @param {number} id @param {number} size @param {Put} put @param {Done} done */
  read(id, size, put, done) {
    const open = this.opens.get(id);
    if (!open) return done('EINVAL');
    open.read(size, put, done);
  }

  /** @param {number} id */
  close(id) {
    this.opens.get(id)?.close();
    this.opens.delete(id);
  }
}
