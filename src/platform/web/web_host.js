// The host calls of web_host.h, as an emscripten library. Each C call is
// bound to its function in host_calls.js (appended to the program's script,
// and type-checked and linted as the page's modules are), which does the
// work; this file keeps only what needs emscripten's preprocessor: the C
// library's errno numbers, and the wait, which suspends the program
// through Asyncify or JS promise integration as the build has it.
mergeInto(LibraryManager.library, {
  $kalvoroErrno: {
    EACCES: {{{ cDefine('EACCES') }}},
    ENOENT: {{{ cDefine('ENOENT') }}},
    EBUSY: {{{ cDefine('EBUSY') }}},
    EISDIR: {{{ cDefine('EISDIR') }}},
    ENOSPC: {{{ cDefine('ENOSPC') }}},
    EINVAL: {{{ cDefine('EINVAL') }}},
    EIO: {{{ cDefine('EIO') }}},
  },
#if ASYNCIFY
  $kalvoroWait__deps: ['$Asyncify'],
  // Runs start(done) and suspends the program until done(value) is called,
  // unless start calls it at once.
  $kalvoroWait: function(start) {
    return Asyncify.handleSleep(function(wakeUp) { start(wakeUp); });
  },
#else
  // The same by JS promise integration: a value when start calls done at
  // once, else a promise of it. The host wraps the waiting imports so that
  // a promise suspends the program until it settles (boot.mjs); a
  // host that always answers at once (node's) needs no wrapping.
  $kalvoroWait: function(start) {
    var value, settled = false, wake = null;
    start(function(v) {
      if (wake) {
        wake(v);
      } else {
        value = v;
        settled = true;
      }
    });
    if (settled) return value;
    return new Promise(function(resolve) { wake = resolve; });
  },
#endif

  // Each call brings in the library's names that host_calls.js uses.
  kalvoroHostHasGrid__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostHasGrid: function() { return kalvoroHostCalls.hasGrid(); },
  kalvoroHostRows__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostRows: function() { return kalvoroHostCalls.rows(); },
  kalvoroHostCols__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostCols: function() { return kalvoroHostCalls.cols(); },
  kalvoroHostWriteOutput__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostWriteOutput: function(bytes, size) { return kalvoroHostCalls.writeOutput(bytes, size); },
  kalvoroHostWriteError__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostWriteError: function(bytes, size) { return kalvoroHostCalls.writeError(bytes, size); },
  kalvoroHostShowCells__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostShowCells: function(cells, rows, cols, cursorRow, cursorCol, bells) { return kalvoroHostCalls.showCells(cells, rows, cols, cursorRow, cursorCol, bells); },
  kalvoroHostReadKeys__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostReadKeys: function(buf, capacity, timeoutMs) { return kalvoroHostCalls.readKeys(buf, capacity, timeoutMs); },
  kalvoroHostNow__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostNow: function() { return kalvoroHostCalls.now(); },
  kalvoroHostMouseReporting__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostMouseReporting: function(on) { return kalvoroHostCalls.mouseReporting(on); },
  kalvoroHostFileExists__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostFileExists: function(name) { return kalvoroHostCalls.fileExists(name); },
  kalvoroHostFileName__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostFileName: function(index, buf, capacity) { return kalvoroHostCalls.fileName(index, buf, capacity); },
  kalvoroHostOpen__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostOpen: function(name) { return kalvoroHostCalls.open(name); },
  kalvoroHostRead__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostRead: function(handle, buf, size) { return kalvoroHostCalls.read(handle, buf, size); },
  kalvoroHostClose__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostClose: function(handle) { return kalvoroHostCalls.close(handle); },
  kalvoroHostCreate__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostCreate: function(name) { return kalvoroHostCalls.create(name); },
  kalvoroHostWrite__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostWrite: function(handle, bytes, size) { return kalvoroHostCalls.write(handle, bytes, size); },
  kalvoroHostCloseListing__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostCloseListing: function(handle) { return kalvoroHostCalls.closeListing(handle); },
  kalvoroHostRemove__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostRemove: function(name) { return kalvoroHostCalls.remove(name); },
  kalvoroHostPeerStart__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostPeerStart: function() { return kalvoroHostCalls.peerStart(); },
  kalvoroHostPeerSend__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostPeerSend: function(bytes, size) { return kalvoroHostCalls.peerSend(bytes, size); },
  kalvoroHostPeerFinish__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostPeerFinish: function() { return kalvoroHostCalls.peerFinish(); },
  kalvoroHostPeerTakeAnswer__deps: ['$kalvoroWait', '$kalvoroErrno'],
  kalvoroHostPeerTakeAnswer: function(buf) { return kalvoroHostCalls.peerTakeAnswer(buf); },
});
