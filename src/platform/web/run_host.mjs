// @ts-check
// The host of one run (web_host.h's calls, bound by web_host.js): the
// console's grid and streams go to the page as messages, the keys come
// from the run's KeyQueue, the game file from the slice reader, the
// listings are kept by Listings and the count's peer is reached through
// PeerLink. makeRunHost gives the object the module calls as its
// `kalvoroHost`; every call that may wait completes through its `done`.

import { isGzipFile } from './slice_reader.mjs';

/** The longest the program computes between two looks at the page's keys. */
const kYieldEveryMs = 40;
/** How often the page is told how far the game file is read. */
const kProgressEveryMs = 100;

/**
 * @typedef {import('./keys.mjs').KeyQueue} KeyQueue
 * @typedef {import('./slice_reader.mjs').SliceReader} SliceReader
 * @typedef {import('./listings.mjs').Listings} Listings
 * @typedef {import('./peer_link.mjs').PeerLink} PeerLink
 * @typedef {{ file: File, rows: number, cols: number, crlf?: boolean }} RunStart
 *   crlf: each LF of the game file that no CR precedes is read as CR LF
 * @typedef {(message: any, transfer?: Transferable[]) => void} Post
 */

/**
 * A turn of the worker's event loop, so that messages from the page come
 * in: a message to itself, which unlike a timer is not held back.
 * @returns {(then: () => void) => void}
 */
function eventTurns() {
  const turn = new MessageChannel();
  return (then) => {
    turn.port1.onmessage = () => then();
    turn.port2.postMessage(0);
  };
}

/**
 * @param {RunStart} start
 * @param {{ post: Post, keys: KeyQueue, slices: SliceReader, listings: Listings, peer: PeerLink }} parts
 */
export function makeRunHost(start, { post, keys, slices, listings, peer }) {
  const gameFile = start.file;
  const gzip = isGzipFile(gameFile);
  const yieldToEvents = eventTurns();
  let lastYield = 0;
  /** @type {(() => void) | null} */
  let keyWaiter = null;
  let readBytes = 0;
  let lastProgress = -Infinity;
  /** The bytes of the game file the program has read, told to the page now and then and at the end. */
  const progress = (/** @type {number | string} */ result) => {
    if (typeof result !== 'number') return;
    readBytes += result;
    const now = performance.now();
    if (result > 0 && now - lastProgress < kProgressEveryMs) return;
    lastProgress = now;
    post({ type: 'progress', read: readBytes, size: gzip ? null : gameFile.size });
  };

  return {
    rows: start.rows,
    cols: start.cols,
    /** @param {Uint8Array} bytes */
    output: (bytes) => post({ type: 'output', bytes }, [bytes.buffer]),
    /** @param {Uint8Array} bytes */
    error: (bytes) => post({ type: 'error', bytes }, [bytes.buffer]),
    /** @type {(cells: Uint8Array, rows: number, cols: number, cursorRow: number, cursorCol: number, bells: number) => void} */
    showCells: (cells, rows, cols, cursorRow, cursorCol, bells) =>
      post({ type: 'cells', cells, rows, cols, cursorRow, cursorCol, bells }, [cells.buffer]),

    /** Wakes the program's wait for a key, if it waits: a key came. */
    keyCame() {
      if (keyWaiter) keyWaiter();
    },
    /**
     * Keys within timeoutMs (0: a look, which gives the page its turn at
     * most every kYieldEveryMs; negative: no limit).
     * @param {number} capacity @param {number} timeoutMs @param {(bytes: Uint8Array) => void} done
     */
    readKeys(capacity, timeoutMs, done) {
      if (!keys.empty) return done(keys.take(capacity));
      const now = performance.now();
      if (timeoutMs === 0 && now - lastYield < kYieldEveryMs) return done(new Uint8Array(0));
      lastYield = now;
      if (timeoutMs === 0) return yieldToEvents(() => done(keys.take(capacity)));
      /** @type {ReturnType<typeof setTimeout> | null} */
      let timer = null;
      keyWaiter = () => {
        keyWaiter = null;
        if (timer !== null) clearTimeout(timer);
        lastYield = performance.now();
        done(keys.take(capacity));
      };
      if (timeoutMs > 0) timer = setTimeout(keyWaiter, timeoutMs);
    },
    now: () => performance.now(),
    /** @param {boolean} on */
    mouseReporting: (on) => post({ type: 'mouse', on }),

    /** @param {string} name */
    fileExists: (name) => name === gameFile.name,
    /** @param {number} index */
    fileName: (index) => (index === 0 ? gameFile.name : null),
    /** @param {string} name */
    open: (name) => (name === gameFile.name ? slices.open(gameFile, start.crlf) : 'ENOENT'),
    /** @type {SliceReader['read']} */
    read: (handle, size, put, done) =>
      slices.read(handle, size, put, (result) => {
        progress(result);
        done(result);
      }),
    /** @param {number} handle */
    close: (handle) => slices.close(handle),

    /** @type {Listings['create']} */
    create: (name, done) => listings.create(name, done),
    /** @type {Listings['write']} */
    write: (handle, bytes, done) => listings.write(handle, bytes, done),
    /** @type {Listings['close']} */
    closeListing: (handle, done) => listings.close(handle, done),
    /** @param {string} name */
    remove: (name) => listings.remove(name),

    peerStart: () => peer.start(),
    /** @param {Uint8Array} bytes */
    peerSend: (bytes) => peer.send(bytes),
    /** @type {PeerLink['finish']} */
    peerFinish: (done) => peer.finish(done),
  };
}
