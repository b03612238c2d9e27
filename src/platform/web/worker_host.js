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
// left, each as its chunks of bytes ("end"), or what stopped it ("stopped").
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

// The game file is read in slices of kSliceBytes by kStreamers workers
// side by side, streamer k taking slices k, k + kStreamers, ...: each slice
// is a stream of its own, and the browser hands a stream some tens of KiB
// at a time with a wait between, which the streamers overlap. Each fills
// the buffers it is lent (kBuffersEach, read straight into them) and hands
// each one back with its slice; a read takes the slices in order without
// waiting when the next one is in, and lends each buffer back to its
// streamer once it is used up. So the browser reads ahead while the
// program computes, and nothing but those buffers is ever held: no garbage
// for every slice, no copy of the file.
const kStreamers = 6;
const kBuffersEach = 2;
const kSliceBytes = 2 << 20;

// The streaming worker's script: "open" gives it the file, which slices
// are its own and its buffers; "buffer" lends one back.
function sliceStreamer() {
  const free = [];
  let lent = null;  // wakes the streamer when a buffer comes back
  // A read that fails takes its buffer with it: the bytes read into it
  // before are lost, as a system's failed read of a block gives none of it.
  async function stream(file, first, step, sliceBytes) {
    for (let index = first; index * sliceBytes < file.size; index += step) {
      if (free.length === 0) await new Promise((resolve) => { lent = resolve; });
      let buffer = free.pop();
      let filled = 0;
      try {
        const reader = file.slice(index * sliceBytes, (index + 1) * sliceBytes).stream()
          .getReader({ mode: 'byob' });
        while (filled < buffer.byteLength) {
          const { done, value } = await reader.read(new Uint8Array(buffer, filled));
          if (value) buffer = value.buffer;
          if (done) break;
          filled += value.length;
        }
      } catch (e) {
        return postMessage({ type: 'error', index, name: e.name });
      }
      postMessage({ type: 'slice', index, bytes: new Uint8Array(buffer, 0, filled) }, [buffer]);
    }
  }
  onmessage = (event) => {
    const m = event.data;
    free.push(...(m.buffers || [m.buffer]));
    if (m.type === 'open') {
      stream(m.file, m.first, m.step, m.sliceBytes);
    } else if (lent) {
      lent();
      lent = null;
    }
  };
}
const streamerUrl = URL.createObjectURL(
  new Blob([`(${sliceStreamer.toString()})();`], { type: 'text/javascript' }));
// The streaming workers are started with this one, so that the run's first
// slice does not wait for workers to start (some tens of milliseconds); a
// file opened again gets new ones, and a peer, which reads no file, none.
let readyStreamers = Array.from({ length: kStreamers }, () => new Worker(streamerUrl));
function takeStreamers() {
  const streamers = readyStreamers || Array.from({ length: kStreamers }, () => new Worker(streamerUrl));
  readyStreamers = null;
  return streamers;
}

class SliceReader {
  constructor(file) {
    this.slices = new Map();  // index -> bytes, the slices come in any order
    this.next = 0;            // the index of the slice a read takes from
    this.count = Math.ceil(file.size / kSliceBytes);
    this.errorAt = Infinity;  // the slice that could not be read
    this.error = null;
    this.waiter = null;
    this.streamers = this.count > 0 ? takeStreamers() : [];
    this.streamers.forEach((streamer, first) => {
      streamer.onmessage = (event) => {
        const m = event.data;
        if (m.type === 'slice') {
          this.slices.set(m.index, m.bytes);
        } else if (m.index < this.errorAt) {
          this.errorAt = m.index;
          this.error = errorName(m);
        }
        if (this.waiter) this.waiter();
      };
      const buffers = Array.from({ length: kBuffersEach }, () => new ArrayBuffer(kSliceBytes));
      streamer.postMessage({ type: 'open', file, first, step: kStreamers, sliceBytes: kSliceBytes, buffers },
        buffers);
    });
  }
  // put(bytes) copies the bytes into the program's buffer, done(count)
  // completes its read.
  read(size, put, done) {
    const slice = this.slices.get(this.next);
    if (slice) {
      const n = Math.min(size, slice.length);
      put(slice.subarray(0, n));
      if (n === slice.length) {
        this.slices.delete(this.next);
        this.streamers[this.next % kStreamers].postMessage({ type: 'buffer', buffer: slice.buffer },
          [slice.buffer]);
        ++this.next;
      } else {
        this.slices.set(this.next, slice.subarray(n));
      }
      return done(n);
    }
    if (this.next >= this.errorAt) return done(this.error);
    if (this.next >= this.count) return done(0);
    this.waiter = () => {
      this.waiter = null;
      this.read(size, put, done);
    };
  }
  cancel() {
    for (const streamer of this.streamers) streamer.terminate();
  }
}

// The run's side of its peer: the port to it, whether the run has taken
// it, and the answer's wait.
let peerPort = null;
let peerTaken = false;
let peerFailed = false;
let peerAnswered = null;  // completes the run's wait for the answer
let peerMemoryBytes = 0;
// What is sent goes to the peer in messages of up to kPeerMessageBytes,
// each send's bytes whole in one of them: a message costs about as much as
// counting some hundreds of games.
const kPeerMessageBytes = 256 << 10;
let peerPending = null;
let peerFilled = 0;

function postToPeer() {
  if (peerFilled > 0) {
    peerPort.postMessage({ type: 'bytes', bytes: peerPending.subarray(0, peerFilled) }, [peerPending.buffer]);
  }
  peerPending = null;
  peerFilled = 0;
}

function sendToPeer(bytes) {
  if (peerPending && peerFilled + bytes.length > peerPending.length) postToPeer();
  if (!peerPending) peerPending = new Uint8Array(Math.max(kPeerMessageBytes, bytes.length));
  peerPending.set(bytes, peerFilled);
  peerFilled += bytes.length;
}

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
    peerSend: sendToPeer,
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
      postToPeer();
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
    // Each listing's chunks are handed over as they are (the page makes
    // the file of them): a file made here would first have to reach the
    // browser before the message could.
    const files = [];
    const transfer = [];
    for (const [name, chunks] of listings) {
      files.push({ name, chunks });
      if (chunks) transfer.push(...chunks.map((c) => c.buffer));
    }
    postMessage({ type: 'end', status, files, countedByPeer: peerMemoryBytes > 0,
      memoryBytes: (program ? program.HEAPU8.length : 0) + peerMemoryBytes }, transfer);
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
    for (const streamer of readyStreamers || []) streamer.terminate();
    readyStreamers = null;
    if (program) servePeer(message.port);
    else pendingPeer = message.port;
  }
};
