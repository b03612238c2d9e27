// The host of one run in the page's worker (web_host.h): the page starts a
// worker for each run, which loads the program at once and then waits for
// the "start" message: the game file (the browser's file object, streamed
// here slice by slice as the program reads it: never copied whole), its
// name as the run's argument, the grid's size, the keys typed so far and,
// when the user picked one, the folder for the listings. Keys typed and
// clicks on the grid come as "key" and "click" messages, which the program
// turns into keyboard bytes (web_keys.h). The worker sends the glyphs of the
// code page ("glyphs", once its program is loaded), the cells to draw
// ("cells"), and at the end the exit status with the listing files the run
// left ("end"), or what stopped it ("stopped").
//
// The page makes each run's worker with a second one, the run's peer
// (platform/peer.h), and joins the two by a message channel ("peerPort" to
// the run's worker, "peer" to the peer): the peer's program takes the
// count's batches as they come and answers at the end. A peer that fails to
// load or ends is told to the run's worker ("peerFailed").
/* global createKalvoro, kalvoroWasmBase64, kalvoroSuspendingImports */
'use strict';

const keyQueue = [];    // keyboard bytes not yet read by the program
const keyEvents = [];   // key and click messages that came before the program
let program = null;
let scratch = 0;        // a buffer in the program for a key's bytes
let keyWaiter = null;   // the wait of the program for a key, if it waits
let lastYield = 0;
// The longest the program computes between two looks at the page's keys.
const kYieldEveryMs = 40;

function takeKeys(capacity) {
  const first = keyQueue[0];
  if (first.length <= capacity) {
    keyQueue.shift();
    return first;
  }
  keyQueue[0] = first.subarray(capacity);
  return first.subarray(0, capacity);
}

// A turn of the worker's event loop, so that messages from the page come in:
// a message to itself, which unlike a timer is not held back.
const turn = new MessageChannel();
function yieldToEvents(then) {
  turn.port1.onmessage = () => then();
  turn.port2.postMessage(0);
}

function errorName(e) {
  switch (e && e.name) {
    case 'NotAllowedError':
    case 'SecurityError':
      return 'EACCES';
    case 'NotFoundError':
      return 'ENOENT';
    case 'NoModificationAllowedError':
      return 'EBUSY';
    case 'TypeMismatchError':  // a folder of that name
      return 'EISDIR';
    case 'QuotaExceededError':
      return 'ENOSPC';
    case 'TypeError':
      return 'EINVAL';
    default:
      return 'EIO';
  }
}

// A key or click message as keyboard bytes, through the program.
function keyBytes(message) {
  const n = message.type === 'click'
    ? program._kalvoroWebClickBytes(message.row, message.col, scratch, 64)
    : program._kalvoroWebKeyBytes(message.name, message.character, message.modifiers, scratch, 64);
  return program.HEAPU8.slice(scratch, scratch + n);
}

function addKey(message) {
  if (!program) return keyEvents.push(message);
  const bytes = keyBytes(message);
  if (bytes.length > 0) keyQueue.push(bytes);
  if (keyWaiter) keyWaiter();
}

function glyphTable() {
  const glyphs = [];
  const decoder = new TextDecoder();
  for (let b = 0; b < 256; ++b) {
    const n = program._kalvoroWebGlyph(b, scratch, 64);
    glyphs.push(decoder.decode(program.HEAPU8.subarray(scratch, scratch + n)));
  }
  return glyphs;
}

function decodeBase64(text) {
  const bytes = atob(text);
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) out[i] = bytes.charCodeAt(i);
  return out;
}

// The game file is streamed by a worker of its own, which fills the buffers
// it is lent (kSlices of kSliceBytes, read straight into them) and hands
// each one back filled; a read takes from the filled ones without waiting
// and lends each back once it is used up. So the browser reads ahead while
// the program computes, and nothing but those buffers is ever held: no
// garbage for every slice, no copy of the file.
const kSlices = 8;
const kSliceBytes = 1 << 20;

// The streaming worker's script.
function sliceStreamer() {
  const free = [];
  let reader = null;
  let lent = null;  // wakes the stream when a buffer comes back
  async function stream() {
    try {
      for (;;) {
        if (free.length === 0) await new Promise((resolve) => { lent = resolve; });
        const { done, value } = await reader.read(new Uint8Array(free.pop()));
        if (done) return postMessage({ type: 'end' });
        postMessage({ type: 'slice', bytes: value }, [value.buffer]);
      }
    } catch (e) {
      postMessage({ type: 'error', name: e.name });
    }
  }
  onmessage = (event) => {
    const m = event.data;
    free.push(...(m.buffers || [m.buffer]));
    if (m.type === 'open') {
      reader = m.file.stream().getReader({ mode: 'byob' });
      stream();
    } else if (lent) {
      lent();
      lent = null;
    }
  };
}
const streamerUrl = URL.createObjectURL(
  new Blob([`(${sliceStreamer.toString()})();`], { type: 'text/javascript' }));
// A streaming worker started with this one, so that the run's first slice
// does not wait for a worker to start (some tens of milliseconds); a file
// opened again gets a new one.
let readyStreamer = new Worker(streamerUrl);
function takeStreamer() {
  const streamer = readyStreamer || new Worker(streamerUrl);
  readyStreamer = null;
  return streamer;
}

class SliceReader {
  constructor(file) {
    this.slices = [];
    this.ended = false;
    this.error = null;
    this.waiter = null;
    this.streamer = takeStreamer();
    this.streamer.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'slice') this.slices.push(m.bytes);
      else if (m.type === 'end') this.ended = true;
      else this.error = errorName(m);
      if (this.waiter) this.waiter();
    };
    const buffers = Array.from({ length: kSlices }, () => new ArrayBuffer(kSliceBytes));
    this.streamer.postMessage({ type: 'open', file, buffers }, buffers);
  }
  // put(bytes) copies the bytes into the program's buffer, done(count)
  // completes its read.
  read(size, put, done) {
    if (this.slices.length > 0) {
      const first = this.slices[0];
      const n = Math.min(size, first.length);
      put(first.subarray(0, n));
      if (n === first.length) {
        this.slices.shift();
        this.streamer.postMessage({ type: 'buffer', buffer: first.buffer }, [first.buffer]);
      } else {
        this.slices[0] = first.subarray(n);
      }
      return done(n);
    }
    if (this.error) return done(this.error);
    if (this.ended) return done(0);
    this.waiter = () => {
      this.waiter = null;
      this.read(size, put, done);
    };
  }
  cancel() {
    this.streamer.terminate();
  }
}

// The run's side of its peer: the port to it, whether the run has taken
// it, and the answer's wait.
let peerPort = null;
let peerTaken = false;
let peerFailed = false;
let peerAnswered = null;  // completes the run's wait for the answer
let peerMemoryBytes = 0;

function peerFails() {
  peerFailed = true;
  if (peerAnswered) peerAnswered(null);
}

// This worker as a peer: its program's job takes the run's batches once
// the program is loaded (the port holds them until then).
function servePeer(port) {
  const job = program.peerJob();
  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'bytes') return job.take(m.bytes);
    const answer = job.finish();
    port.postMessage({ type: 'answer', answer, memoryBytes: program.HEAPU8.length },
      answer ? [answer.buffer] : []);
  };
}
let pendingPeer = null;

// The run's host, once the page has started the run.
function startRun(start) {
  const gameFile = start.file;
  const openFiles = new Map();  // handle -> SliceReader
  const listings = new Map();   // name -> array of byte chunks (in memory)
  const open = new Map();       // listing handle -> { name, chunks } or { name, writable }
  let nextHandle = 1;
  const folder = start.folder || null;

  const host = {
    rows: start.rows,
    cols: start.cols,
    output: (bytes) => postMessage({ type: 'output', bytes }, [bytes.buffer]),
    error: (bytes) => postMessage({ type: 'error', bytes }, [bytes.buffer]),
    showCells: (cells, rows, cols, cursorRow, cursorCol, bells) =>
      postMessage({ type: 'cells', cells, rows, cols, cursorRow, cursorCol, bells }, [cells.buffer]),
    readKeys(capacity, timeoutMs, done) {
      if (keyQueue.length > 0) return done(takeKeys(capacity));
      const now = performance.now();
      if (timeoutMs === 0 && now - lastYield < kYieldEveryMs) return done(new Uint8Array(0));
      lastYield = now;
      if (timeoutMs === 0) {
        return yieldToEvents(() => done(keyQueue.length > 0 ? takeKeys(capacity) : new Uint8Array(0)));
      }
      let timer = null;
      keyWaiter = () => {
        keyWaiter = null;
        if (timer !== null) clearTimeout(timer);
        lastYield = performance.now();
        done(keyQueue.length > 0 ? takeKeys(capacity) : new Uint8Array(0));
      };
      if (timeoutMs > 0) timer = setTimeout(keyWaiter, timeoutMs);
    },
    now: () => performance.now(),
    mouseReporting: (on) => postMessage({ type: 'mouse', on }),
    fileExists: (name) => name === gameFile.name,
    fileName: (index) => (index === 0 ? gameFile.name : null),
    open(name) {
      if (name !== gameFile.name) return 'ENOENT';
      const handle = nextHandle++;
      openFiles.set(handle, new SliceReader(gameFile));
      return handle;
    },
    read: (handle, size, put, done) => openFiles.get(handle).read(size, put, done),
    close(handle) {
      openFiles.get(handle).cancel();
      openFiles.delete(handle);
    },
    create(name, done) {
      const handle = nextHandle++;
      if (!folder) {
        const entry = { name, chunks: [] };
        listings.set(name, entry.chunks);
        open.set(handle, entry);
        return done(handle);
      }
      folder.getFileHandle(name, { create: true })
        .then((file) => file.createWritable())
        .then((writable) => {
          open.set(handle, { name, writable });
          done(handle);
        }, (e) => done(errorName(e)));
    },
    write(handle, bytes, done) {
      const entry = open.get(handle);
      if (!entry.writable) {
        entry.chunks.push(bytes);
        return done(0);
      }
      entry.writable.write(bytes).then(() => done(0), (e) => done(errorName(e)));
    },
    closeListing(handle, done) {
      const entry = open.get(handle);
      open.delete(handle);
      if (!entry.writable) return done(0);
      entry.writable.close().then(() => {
        listings.set(entry.name, null);  // saved in the folder
        done(0);
      }, (e) => done(errorName(e)));
    },
    peerStart() {
      if (!peerPort || peerTaken || peerFailed) return false;
      peerTaken = true;
      return true;
    },
    peerSend: (bytes) => peerPort.postMessage({ type: 'bytes', bytes }, [bytes.buffer]),
    peerFinish(done) {
      peerAnswered = (answer) => {
        peerAnswered = null;
        done(answer);
      };
      if (peerFailed) return peerAnswered(null);
      peerPort.onmessage = (event) => {
        peerMemoryBytes = event.data.memoryBytes;
        if (peerAnswered) peerAnswered(event.data.answer);
      };
      peerPort.postMessage({ type: 'finish' });
    },
    remove(name) {
      listings.delete(name);
      if (folder) folder.removeEntry(name).catch(() => {});
    },
  };

  let finished = false;
  const finish = (status) => {
    if (finished) return;
    finished = true;
    const files = [];
    for (const [name, chunks] of listings) {
      files.push({ name, blob: chunks ? new Blob(chunks, { type: 'text/plain' }) : null });
    }
    postMessage({ type: 'end', status, files,
      memoryBytes: (program ? program.HEAPU8.length : 0) + peerMemoryBytes });
  };

  program.kalvoroHost = host;
  endRun = finish;
  if (start.keys) keyQueue.push(start.keys);
  if (kalvoroSuspendingImports.length === 0) {
    program.callMain([start.argument]);
    return;
  }
  // main as callMain would call it, but through its promising wrapper: its
  // promise settles only by the ExitStatus of the program's exit(), or by a
  // failure of the module itself.
  const args = ['./this.program', start.argument].map((a) => new TextEncoder().encode(a + '\0'));
  const argv = program._malloc(4 * (args.length + 1));
  const pointers = args.map((bytes) => {
    const at = program._malloc(bytes.length);
    program.HEAPU8.set(bytes, at);
    return at;
  });
  new Int32Array(program.HEAPU8.buffer, argv, args.length + 1).set([...pointers, 0]);
  program._main(args.length, argv).catch((e) => {
    if (!(e && e.name === 'ExitStatus')) postMessage({ type: 'stopped', reason: String(e) });
  });
}

// The build that waits by JS promise integration: the imports that may wait
// suspend the program while the promise they return is pending, and main
// runs on a stack of its own that can be suspended.
function instantiateForPromises(imports, receive) {
  for (const name of kalvoroSuspendingImports) {
    imports.env[name] = new WebAssembly.Suspending(imports.env[name]);
  }
  WebAssembly.instantiate(moduleBytes, imports).then(({ instance }) => {
    const exports = Object.assign({}, instance.exports);
    exports.main = WebAssembly.promising(instance.exports.main);
    receive({ exports });
  }, (e) => postMessage({ type: 'stopped', reason: String(e) }));
  return {};
}

// The program is loaded as soon as the worker starts, before the page has a
// file for it: the page keeps a worker ready, so that a run starts the
// moment its file is chosen.
let endRun = null;     // reports the run's end, once there is a run
let pendingStart = null;
const moduleBytes = decodeBase64(kalvoroWasmBase64);
createKalvoro({
  wasmBinary: moduleBytes,
  instantiateWasm: kalvoroSuspendingImports.length > 0 ? instantiateForPromises : undefined,
  noInitialRun: true,
  print: () => {},
  printErr: (text) => postMessage({ type: 'error', bytes: new TextEncoder().encode(text + '\r\n') }),
  onExit: (status) => endRun && endRun(status),
  onAbort: (what) => postMessage({ type: 'stopped', reason: String(what) }),
}).then((ready) => {
  program = ready;
  scratch = program._malloc(64);
  postMessage({ type: 'glyphs', glyphs: glyphTable() });
  keyEvents.splice(0).forEach(addKey);
  if (pendingStart) startRun(pendingStart);
  if (pendingPeer) servePeer(pendingPeer);
}, (e) => postMessage({ type: 'stopped', reason: String(e) }));

// The program's exit() ends its run by throwing ExitStatus through whatever
// called it, which after a wait is this worker's event handler: the end is
// already reported, and the throw is no failure.
self.addEventListener('error', (event) => {
  if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
});
self.addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'start') {
    if (program) startRun(message);
    else pendingStart = message;
  } else if (message.type === 'key' || message.type === 'click') {
    addKey(message);
  } else if (message.type === 'peerPort') {
    peerPort = message.port;
  } else if (message.type === 'peerFailed') {
    peerFails();
  } else if (message.type === 'peer') {
    if (program) servePeer(message.port);
    else pendingPeer = message.port;
  }
};
