// @ts-check
// The run worker's messages with the page, against a program of the test's
// own: what comes before the program is loaded waits for it, the glyphs
// tell the page it is loaded, a start runs main on the file's name with the
// keys typed ahead and the keys that come later, the end hands the
// listings over, and a worker told to be a peer serves its channel.
import assert from 'node:assert/strict';
import test from 'node:test';

import { serveRunWorker } from './run_worker.mjs';

/** A worker scope of the test's: what the worker posts, and a way to post to it. */
function fakeScope() {
  const scope = {
    posted: [],
    listeners: {},
    onmessage: null,
    postMessage(message) {
      scope.posted.push(message);
    },
    addEventListener(type, listener) {
      scope.listeners[type] = listener;
    },
    send(data) {
      scope.onmessage({ data });
    },
  };
  return scope;
}

/** A program of the test's: a key is its character's byte, main records its argument. */
function fakeBuild() {
  const calls = { main: [], options: null };
  let loaded = null;
  const program = {
    HEAPU8: new Uint8Array(1024),
    _malloc: () => 512,
    _kalvoroWebGlyph: (byte, at) => {
      program.HEAPU8[at] = byte === 0 ? 32 : byte;
      return 1;
    },
    _kalvoroWebKeyBytes: (name, character, modifiers, at) => {
      program.HEAPU8[at] = character;
      return 1;
    },
    _kalvoroWebClickBytes: (row, col, at) => {
      program.HEAPU8.set([row, col], at);
      return 2;
    },
    callMain: (args) => calls.main.push(args),
    peerJob: () => ({ take: () => {}, finish: () => Uint8Array.of(42) }),
  };
  const build = {
    createKalvoro: (options) => {
      calls.options = options;
      return new Promise((resolve) => (loaded = () => resolve(program)));
    },
    wasmBase64: '',
    suspendingImports: [],
  };
  return { build, program, calls, load: async () => (loaded(), await new Promise((r) => setTimeout(r, 0))) };
}

const keysRead = (host) => new Promise((resolve) => host.readKeys(16, -1, (bytes) => resolve([...bytes])));

test('a start and keys that come before the program waits for it; the run gets them in order', async () => {
  const scope = fakeScope();
  const { build, program, calls, load } = fakeBuild();
  serveRunWorker(scope, build);
  scope.send({ type: 'key', name: 0, character: 97, modifiers: 0 });
  scope.send({ type: 'start', file: new Blob([]), argument: 'club.pgn', rows: 25, cols: 80, keys: Uint8Array.of(1) });
  scope.send({ type: 'start', file: new Blob([]), argument: 'second.pgn', rows: 25, cols: 80, keys: null });
  assert.deepEqual(calls.main, []);
  await load();
  assert.equal(scope.posted[0].type, 'glyphs');
  assert.equal(scope.posted[0].glyphs[65], 'A');
  assert.deepEqual(calls.main, [['club.pgn']], 'one run a worker');
  const host = program.kalvoroHost;
  assert.equal(host.rows, 25);
  assert.deepEqual(await keysRead(host), [97]);
  assert.deepEqual(await keysRead(host), [1]);
  // A click and a key while the program waits for one.
  const waiting = keysRead(host);
  scope.send({ type: 'click', row: 3, col: 9 });
  assert.deepEqual(await waiting, [3, 9]);
});

test('the end hands over each listing as its chunks, with the exit status', async () => {
  const scope = fakeScope();
  const { build, program, calls, load } = fakeBuild();
  serveRunWorker(scope, build);
  await load();
  scope.send({ type: 'start', file: new Blob(['x']), argument: 'g.pgn', rows: 25, cols: 80, keys: null });
  const host = program.kalvoroHost;
  const handle = await new Promise((resolve) => host.create('kalv-elo.txt', resolve));
  await new Promise((resolve) => host.write(handle, Uint8Array.of(1, 2), resolve));
  await new Promise((resolve) => host.closeListing(handle, resolve));
  calls.options.onExit(0);
  calls.options.onExit(0); // exit() may be reported twice: one end
  const ends = scope.posted.filter((m) => m.type === 'end');
  assert.equal(ends.length, 1);
  assert.equal(ends[0].status, 0);
  assert.deepEqual(
    ends[0].files.map((f) => [f.name, f.chunks.map((c) => [...c])]),
    [['kalv-elo.txt', [[1, 2]]]],
  );
  assert.equal(ends[0].countedByPeer, false);
});

test('a worker told to be a peer serves the run at its channel, and a program that does not load says so', async () => {
  const scope = fakeScope();
  const { build, load } = fakeBuild();
  serveRunWorker(scope, build);
  const channel = new MessageChannel();
  scope.send({ type: 'peer', port: channel.port2 });
  await load();
  const answer = new Promise((resolve) => (channel.port1.onmessage = (event) => resolve(event.data)));
  channel.port1.postMessage({ type: 'finish' });
  const m = await answer;
  assert.equal(m.type, 'answer');
  assert.deepEqual([...m.answer], [42]);
  channel.port1.close();

  const failing = fakeScope();
  serveRunWorker(failing, { ...build, createKalvoro: () => Promise.reject(new Error('no module here')) });
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(failing.posted, [{ type: 'stopped', reason: 'Error: no module here' }]);
});
