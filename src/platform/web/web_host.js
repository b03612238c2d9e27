// @ts-check
// The host calls of web_host.h, as an emscripten library. Emscripten runs
// this file when it links the program, with its settings and its helpers
// in scope (library_globals.d.ts), and copies each function below into
// the program's script. Each C call is bound to its function in
// host_calls.js (appended to the program's script), which does the work;
// this file gives that script what only the link knows: the C library's
// errno numbers, and the wait, which suspends the program through Asyncify
// or JS promise integration as the build has it.

/**
 * Runs start(done) and suspends the program until done(value) is called,
 * unless start calls it at once: by Asyncify.
 * @param {(done: (value: number) => void) => void} start
 */
function asyncifyWait(start) {
  return Asyncify.handleSleep(function (wakeUp) {
    start(wakeUp);
  });
}

/**
 * The same by JS promise integration: a value when start calls done at
 * once, else a promise of it. The host wraps the waiting imports so that a
 * promise suspends the program until it settles (boot.mjs); a host that
 * always answers at once (node's) needs no wrapping.
 * @param {(done: (value: number) => void) => void} start
 * @returns {number | Promise<number>}
 */
function promiseWait(start) {
  /** @type {number} */
  let value = 0;
  let settled = false;
  /** @type {((value: number) => void) | null} */
  let wake = null;
  start(function (v) {
    if (wake) {
      wake(v);
    } else {
      value = v;
      settled = true;
    }
  });
  if (settled) return value;
  return new Promise(function (resolve) {
    wake = resolve;
  });
}

/** @type {Record<string, unknown>} */
const kalvoroHostLibrary = {
  $kalvoroErrno: Object.fromEntries(
    ['EACCES', 'ENOENT', 'EBUSY', 'EISDIR', 'ENOSPC', 'EINVAL', 'EIO'].map((name) => [name, cDefine(name)]),
  ),
  $kalvoroWait__deps: ASYNCIFY ? ['$Asyncify'] : [],
  $kalvoroWait: ASYNCIFY ? asyncifyWait : promiseWait,

  // Each call brings in the library's names that host_calls.js uses.
  kalvoroHostHasGrid__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostHasGrid: function () {
    return kalvoroHostCalls.hasGrid();
  },
  kalvoroHostRows__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostRows: function () {
    return kalvoroHostCalls.rows();
  },
  kalvoroHostCols__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostCols: function () {
    return kalvoroHostCalls.cols();
  },
  kalvoroHostWriteOutput__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} bytes @param {number} size */
  kalvoroHostWriteOutput: function (bytes, size) {
    return kalvoroHostCalls.writeOutput(bytes, size);
  },
  kalvoroHostWriteError__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} bytes @param {number} size */
  kalvoroHostWriteError: function (bytes, size) {
    return kalvoroHostCalls.writeError(bytes, size);
  },
  kalvoroHostShowCells__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} cells @param {number} rows @param {number} cols @param {number} cursorRow @param {number} cursorCol @param {number} bells */
  kalvoroHostShowCells: function (cells, rows, cols, cursorRow, cursorCol, bells) {
    return kalvoroHostCalls.showCells(cells, rows, cols, cursorRow, cursorCol, bells);
  },
  kalvoroHostReadKeys__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} buf @param {number} capacity @param {number} timeoutMs */
  kalvoroHostReadKeys: function (buf, capacity, timeoutMs) {
    return kalvoroHostCalls.readKeys(buf, capacity, timeoutMs);
  },
  kalvoroHostNow__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostNow: function () {
    return kalvoroHostCalls.now();
  },
  kalvoroHostMouseReporting__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} on */
  kalvoroHostMouseReporting: function (on) {
    return kalvoroHostCalls.mouseReporting(on);
  },
  kalvoroHostFileExists__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} name */
  kalvoroHostFileExists: function (name) {
    return kalvoroHostCalls.fileExists(name);
  },
  kalvoroHostFileName__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} index @param {number} buf @param {number} capacity */
  kalvoroHostFileName: function (index, buf, capacity) {
    return kalvoroHostCalls.fileName(index, buf, capacity);
  },
  kalvoroHostOpen__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} name */
  kalvoroHostOpen: function (name) {
    return kalvoroHostCalls.open(name);
  },
  kalvoroHostRead__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} handle @param {number} buf @param {number} size */
  kalvoroHostRead: function (handle, buf, size) {
    return kalvoroHostCalls.read(handle, buf, size);
  },
  kalvoroHostClose__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} handle */
  kalvoroHostClose: function (handle) {
    return kalvoroHostCalls.close(handle);
  },
  kalvoroHostCreate__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} name */
  kalvoroHostCreate: function (name) {
    return kalvoroHostCalls.create(name);
  },
  kalvoroHostWrite__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} handle @param {number} bytes @param {number} size */
  kalvoroHostWrite: function (handle, bytes, size) {
    return kalvoroHostCalls.write(handle, bytes, size);
  },
  kalvoroHostCloseListing__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} handle */
  kalvoroHostCloseListing: function (handle) {
    return kalvoroHostCalls.closeListing(handle);
  },
  kalvoroHostRemove__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} name */
  kalvoroHostRemove: function (name) {
    return kalvoroHostCalls.remove(name);
  },
  kalvoroHostPeerStart__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostPeerStart: function () {
    return kalvoroHostCalls.peerStart();
  },
  kalvoroHostPeerSend__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} bytes @param {number} size */
  kalvoroHostPeerSend: function (bytes, size) {
    return kalvoroHostCalls.peerSend(bytes, size);
  },
  kalvoroHostPeerFinish__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostPeerFinish: function () {
    return kalvoroHostCalls.peerFinish();
  },
  kalvoroHostPeerTakeAnswer__deps: ['$kalvoroWait', '$kalvoroErrno'],
  /** @param {number} buf */
  kalvoroHostPeerTakeAnswer: function (buf) {
    return kalvoroHostCalls.peerTakeAnswer(buf);
  },
};

mergeInto(LibraryManager.library, kalvoroHostLibrary);
