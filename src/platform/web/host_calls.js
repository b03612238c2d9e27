// @ts-check
// The host calls of web_host.h, done: appended to the program's script
// (--post-js), where the program's memory is, they turn each call's
// pointers and sizes into the bytes and strings of the host object the
// embedder gives the module as `kalvoroHost` (run_host.mjs in the page,
// tests/web/run_in_node.mjs in node), and its answers back into the C
// call's result: a count, a handle, or an errno number for the host's errno
// name ("EACCES"). web_host.js binds each C call to the function of the same
// name here; the calls that may wait complete through kalvoroWait, the one
// thing that differs between the two builds.

/**
 * What the embedder's host does for the program; each call that may wait
 * answers through its callback, at once or later.
 * @typedef {object} KalvoroHost
 * @property {number} rows the grid's rows, 0 when there is no grid
 * @property {number} cols
 * @property {(bytes: Uint8Array) => void} output
 * @property {(bytes: Uint8Array) => void} error
 * @property {(cells: Uint8Array, rows: number, cols: number, cursorRow: number, cursorCol: number, bells: number) => void} showCells
 * @property {(capacity: number, timeoutMs: number, done: (bytes: Uint8Array | null) => void) => void} readKeys
 * @property {() => number} now
 * @property {(on: boolean) => void} mouseReporting
 * @property {(name: string) => boolean} fileExists
 * @property {(index: number) => string | null} fileName
 * @property {(name: string) => number | string} open a handle, or an errno name
 * @property {(handle: number, size: number, put: (bytes: Uint8Array) => void, done: (result: number | string) => void) => void} read
 * @property {(handle: number) => void} close
 * @property {(name: string, done: (result: number | string) => void) => void} create
 * @property {(handle: number, bytes: Uint8Array, done: (error: string | null) => void) => void} write
 * @property {(handle: number, done: (error: string | null) => void) => void} closeListing
 * @property {(name: string) => void} remove
 * @property {() => boolean} peerStart
 * @property {(bytes: Uint8Array) => void} peerSend
 * @property {(done: (answer: Uint8Array | null) => void) => void} peerFinish
 */

/** @returns {KalvoroHost} */
function kalvoroHost() {
  return Module['kalvoroHost'];
}

/**
 * The errno number of the host's errno name; an unknown one is EIO.
 * @param {string} name
 */
function kalvoroErrnoOf(name) {
  return kalvoroErrno[name] || kalvoroErrno['EIO'];
}

/**
 * A count or handle as it stands, an errno name as minus its number.
 * @param {number | string} result
 */
function kalvoroCountOrError(result) {
  return typeof result === 'string' ? -kalvoroErrnoOf(result) : result;
}

/** @param {number} at the string's first byte in the program's memory */
function kalvoroString(at) {
  let end = at;
  while (HEAPU8[end] !== 0) ++end;
  return new TextDecoder().decode(HEAPU8.subarray(at, end));
}

/** @param {number} at @param {number} size a copy the host may keep */
function kalvoroBytes(at, size) {
  return HEAPU8.slice(at, at + size);
}

// Used by web_host.js.
/* exported kalvoroHostCalls */
var kalvoroHostCalls = {
  hasGrid: () => (kalvoroHost().rows > 0 ? 1 : 0),
  rows: () => kalvoroHost().rows,
  cols: () => kalvoroHost().cols,
  /** @param {number} bytes @param {number} size */
  writeOutput: (bytes, size) => kalvoroHost().output(kalvoroBytes(bytes, size)),
  /** @param {number} bytes @param {number} size */
  writeError: (bytes, size) => kalvoroHost().error(kalvoroBytes(bytes, size)),
  /** @type {(cells: number, rows: number, cols: number, cursorRow: number, cursorCol: number, bells: number) => void} */
  showCells: (cells, rows, cols, cursorRow, cursorCol, bells) =>
    kalvoroHost().showCells(kalvoroBytes(cells, rows * cols * 2), rows, cols, cursorRow, cursorCol, bells),
  /** @param {number} buf @param {number} capacity @param {number} timeoutMs */
  readKeys: (buf, capacity, timeoutMs) =>
    kalvoroWait((done) =>
      kalvoroHost().readKeys(capacity, timeoutMs, (bytes) => {
        if (bytes === null) return done(-1);
        HEAPU8.set(bytes, buf);
        done(bytes.length);
      }),
    ),
  now: () => kalvoroHost().now(),
  /** @param {number} on */
  mouseReporting: (on) => kalvoroHost().mouseReporting(on !== 0),

  /** @param {number} name */
  fileExists: (name) => (kalvoroHost().fileExists(kalvoroString(name)) ? 1 : 0),
  /** The name with its NUL into buf: its length, 0 when it does not fit, -1 past the last.
   * @param {number} index @param {number} buf @param {number} capacity */
  fileName: (index, buf, capacity) => {
    const name = kalvoroHost().fileName(index);
    if (name === null) return -1;
    const bytes = new TextEncoder().encode(name);
    if (bytes.length + 1 > capacity) return 0;
    HEAPU8.set(bytes, buf);
    HEAPU8[buf + bytes.length] = 0;
    return bytes.length;
  },
  /** @param {number} name */
  open: (name) => kalvoroCountOrError(kalvoroHost().open(kalvoroString(name))),
  // The host copies the bytes in (put) before it completes the read (done),
  // so that it may reuse their buffer as soon as they are in.
  /** @param {number} handle @param {number} buf @param {number} size */
  read: (handle, buf, size) =>
    kalvoroWait((done) =>
      kalvoroHost().read(
        handle,
        size,
        (bytes) => HEAPU8.set(bytes, buf),
        (result) => done(kalvoroCountOrError(result)),
      ),
    ),
  /** @param {number} handle */
  close: (handle) => kalvoroHost().close(handle),

  /** @param {number} name */
  create: (name) => {
    const fileName = kalvoroString(name);
    return kalvoroWait((done) => kalvoroHost().create(fileName, (result) => done(kalvoroCountOrError(result))));
  },
  /** @param {number} handle @param {number} bytes @param {number} size */
  write: (handle, bytes, size) => {
    const data = kalvoroBytes(bytes, size);
    return kalvoroWait((done) => kalvoroHost().write(handle, data, (error) => done(error ? kalvoroErrnoOf(error) : 0)));
  },
  /** @param {number} handle */
  closeListing: (handle) =>
    kalvoroWait((done) => kalvoroHost().closeListing(handle, (error) => done(error ? kalvoroErrnoOf(error) : 0))),
  /** @param {number} name */
  remove: (name) => kalvoroHost().remove(kalvoroString(name)),

  peerStart: () => (kalvoroHost().peerStart() ? 1 : 0),
  // The bytes are the module's own, valid only during the call: the host
  // copies them.
  /** @param {number} bytes @param {number} size */
  peerSend: (bytes, size) => kalvoroHost().peerSend(HEAPU8.subarray(bytes, bytes + size)),
  // The answer waits in the module until takeAnswer copies it in.
  peerFinish: () =>
    kalvoroWait((done) =>
      kalvoroHost().peerFinish((answer) => {
        Module['kalvoroPeerAnswer'] = answer;
        done(answer === null ? -1 : answer.length);
      }),
    ),
  /** @param {number} buf */
  peerTakeAnswer: (buf) => {
    HEAPU8.set(Module['kalvoroPeerAnswer'], buf);
    Module['kalvoroPeerAnswer'] = null;
  },
};
