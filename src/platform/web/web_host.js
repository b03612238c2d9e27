// The host calls of web_host.h, as an emscripten library: each one hands
// its work to the host object the embedder gives the module as
// `kalvoroHost` (run_host.mjs in the page, tests/web/run_in_node.mjs in
// node). The host names an error by its errno name ("EACCES"); this turns it
// into the C library's number. The calls that may wait (a key; a slice of
// the game file; a listing file in a folder the user picked) complete at
// once when the host answers at once, else, through Asyncify or JS promise
// integration as the build has it, once the host's answer comes.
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
  $kalvoroError__deps: ['$kalvoroErrno'],
  $kalvoroError: function(name) {
    return kalvoroErrno[name] || kalvoroErrno.EIO;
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

  kalvoroHostHasGrid: function() { return Module['kalvoroHost'].rows > 0 ? 1 : 0; },
  kalvoroHostRows: function() { return Module['kalvoroHost'].rows; },
  kalvoroHostCols: function() { return Module['kalvoroHost'].cols; },
  kalvoroHostWriteOutput: function(bytes, size) {
    Module['kalvoroHost'].output(HEAPU8.slice(bytes, bytes + size));
  },
  kalvoroHostWriteError: function(bytes, size) {
    Module['kalvoroHost'].error(HEAPU8.slice(bytes, bytes + size));
  },
  kalvoroHostShowCells: function(cells, rows, cols, cursorRow, cursorCol, bells) {
    Module['kalvoroHost'].showCells(HEAPU8.slice(cells, cells + rows * cols * 2), rows, cols,
                                    cursorRow, cursorCol, bells);
  },
  kalvoroHostReadKeys__deps: ['$kalvoroWait'],
  kalvoroHostReadKeys: function(buf, capacity, timeoutMs) {
    return kalvoroWait(function(done) {
      Module['kalvoroHost'].readKeys(capacity, timeoutMs, function(bytes) {
        if (bytes === null) return done(-1);
        HEAPU8.set(bytes, buf);
        done(bytes.length);
      });
    });
  },
  kalvoroHostNow: function() { return Module['kalvoroHost'].now(); },
  kalvoroHostMouseReporting: function(on) { Module['kalvoroHost'].mouseReporting(on !== 0); },

  kalvoroHostFileExists: function(name) {
    return Module['kalvoroHost'].fileExists(UTF8ToString(name)) ? 1 : 0;
  },
  kalvoroHostFileName: function(index, buf, capacity) {
    var name = Module['kalvoroHost'].fileName(index);
    if (name === null) return -1;
    var size = lengthBytesUTF8(name);
    if (size + 1 > capacity) return 0;
    stringToUTF8(name, buf, capacity);
    return size;
  },
  kalvoroHostOpen__deps: ['$kalvoroError'],
  kalvoroHostOpen: function(name) {
    var r = Module['kalvoroHost'].open(UTF8ToString(name));
    return typeof r === 'string' ? -kalvoroError(r) : r;
  },
  kalvoroHostRead__deps: ['$kalvoroWait', '$kalvoroError'],
  kalvoroHostRead: function(handle, buf, size) {
    // The host copies the bytes in (put) before it completes the read
    // (done), so that it may reuse their buffer as soon as they are in.
    return kalvoroWait(function(done) {
      Module['kalvoroHost'].read(handle, size, function(bytes) { HEAPU8.set(bytes, buf); },
                                 function(r) { done(typeof r === 'string' ? -kalvoroError(r) : r); });
    });
  },
  kalvoroHostClose: function(handle) { Module['kalvoroHost'].close(handle); },

  kalvoroHostCreate__deps: ['$kalvoroWait', '$kalvoroError'],
  kalvoroHostCreate: function(name) {
    var fileName = UTF8ToString(name);
    return kalvoroWait(function(done) {
      Module['kalvoroHost'].create(fileName, function(r) {
        done(typeof r === 'string' ? -kalvoroError(r) : r);
      });
    });
  },
  kalvoroHostWrite__deps: ['$kalvoroWait', '$kalvoroError'],
  kalvoroHostWrite: function(handle, bytes, size) {
    var data = HEAPU8.slice(bytes, bytes + size);
    return kalvoroWait(function(done) {
      Module['kalvoroHost'].write(handle, data, function(r) { done(r ? kalvoroError(r) : 0); });
    });
  },
  kalvoroHostCloseListing__deps: ['$kalvoroWait', '$kalvoroError'],
  kalvoroHostCloseListing: function(handle) {
    return kalvoroWait(function(done) {
      Module['kalvoroHost'].closeListing(handle, function(r) { done(r ? kalvoroError(r) : 0); });
    });
  },
  kalvoroHostRemove: function(name) { Module['kalvoroHost'].remove(UTF8ToString(name)); },

  kalvoroHostPeerStart: function() { return Module['kalvoroHost'].peerStart() ? 1 : 0; },
  // The bytes are the module's own, valid only during the call: the host
  // copies them.
  kalvoroHostPeerSend: function(bytes, size) {
    Module['kalvoroHost'].peerSend(HEAPU8.subarray(bytes, bytes + size));
  },
  // The answer waits in the host until takeAnswer copies it in.
  kalvoroHostPeerFinish__deps: ['$kalvoroWait'],
  kalvoroHostPeerFinish: function() {
    return kalvoroWait(function(done) {
      Module['kalvoroHost'].peerFinish(function(answer) {
        Module['kalvoroPeerAnswer'] = answer;
        done(answer === null ? -1 : answer.length);
      });
    });
  },
  kalvoroHostPeerTakeAnswer: function(buf) {
    HEAPU8.set(Module['kalvoroPeerAnswer'], buf);
    Module['kalvoroPeerAnswer'] = null;
  },
});
