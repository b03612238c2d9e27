// @ts-check
// The boot: the build a browser gets, the one it falls back to, and how
// each build's program is loaded and its main called.
import assert from 'node:assert/strict';
import test from 'node:test';

import { callMain, fallbackBuild, loadProgram, preferredBuild } from './boot.mjs';

test('JS promise integration where the browser has both of its calls, else Asyncify; jspi falls back to Asyncify', () => {
  const both = { Suspending: function () {}, promising: () => {} };
  assert.equal(preferredBuild(both), 'jspi');
  assert.equal(preferredBuild({ promising: both.promising }), 'asyncify');
  assert.equal(preferredBuild({ Suspending: both.Suspending }), 'asyncify');
  assert.equal(preferredBuild({}), 'asyncify');
  assert.equal(fallbackBuild('jspi'), 'asyncify');
  assert.equal(fallbackBuild('asyncify'), null);
});

/** A build of the test's: only what callMain reads. @param {string[]} suspendingImports */
const build = (suspendingImports) => ({ createKalvoro: async () => ({}), wasmBase64: '', suspendingImports });

const events = { onExit: () => {}, onStopped: () => {}, onError: () => {} };

test('the Asyncify build is loaded as emscripten loads it; jspi wraps the waiting imports and main', async () => {
  /** @type {any} */
  let options = null;
  const createKalvoro = async (o) => (options = o);
  await loadProgram({ createKalvoro, wasmBase64: btoa('\0asm'), suspendingImports: [] }, events);
  assert.equal(options.instantiateWasm, undefined);
  assert.deepEqual([...options.wasmBinary], [0, 97, 115, 109]);
  assert.equal(options.noInitialRun, true);

  const wrapped = [];
  const webAssembly = {
    Suspending: function (f) {
      wrapped.push(f.name);
      this.f = f;
    },
    promising: (main) => ({ promisingOf: main }),
    instantiate: async () => ({ instance: { exports: { main: 'main', other: 'other' } } }),
  };
  await loadProgram({ createKalvoro, wasmBase64: '', suspendingImports: ['wait'] }, events, webAssembly);
  const imports = { env: { wait: function wait() {}, now: function now() {} } };
  const received = await new Promise((resolve) => options.instantiateWasm(imports, resolve));
  assert.deepEqual(wrapped, ['wait']);
  assert.ok(imports.env.wait instanceof webAssembly.Suspending);
  assert.equal(typeof imports.env.now, 'function');
  assert.deepEqual(received.exports, { main: { promisingOf: 'main' }, other: 'other' });
});

test('main gets the argument: by callMain, or laid out in memory for the promising main', async () => {
  const called = [];
  callMain({ callMain: (args) => called.push(args) }, build([]), 'club.pgn', () => {});
  assert.deepEqual(called, [['club.pgn']]);

  const memory = new Uint8Array(256);
  let top = 8;
  let stopped = null;
  const program = {
    HEAPU8: memory,
    // As the C library's: 8-byte aligned.
    _malloc: (n) => {
      const at = (top + 7) & ~7;
      top = at + n;
      return at;
    },
    _main: async (argc, argv) => {
      const words = new Int32Array(memory.buffer, argv, argc + 1);
      const text = (at) => new TextDecoder().decode(memory.subarray(at, memory.indexOf(0, at)));
      called.push([argc, text(words[0]), text(words[1]), words[2]]);
      throw new Error('the module failed');
    },
  };
  callMain(program, build(['wait']), 'Ärger.pgn', (reason) => (stopped = reason));
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.deepEqual(called[1], [2, './this.program', 'Ärger.pgn', 0]);
  assert.equal(stopped, 'Error: the module failed');

  // The ExitStatus of the program's exit() is its end, not a failure.
  stopped = null;
  program._main = async () => {
    throw Object.assign(new Error('exit'), { name: 'ExitStatus' });
  };
  callMain(program, build(['wait']), 'a', (reason) => (stopped = reason));
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(stopped, null);
});
