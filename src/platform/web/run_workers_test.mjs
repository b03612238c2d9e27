// @ts-check
// The page's side of a run's workers: three a run, joined by channels; the
// next run's made ready; a build whose program does not load is replaced by
// the other build's, and a slice reader or peer that fails is told to the
// run's worker.
import assert from 'node:assert/strict';
import test from 'node:test';

import { RunWorkers } from './run_workers.mjs';

/** Workers of the test's: each records what it is sent and whether it was ended. */
function fakeWorkers() {
  const made = [];
  /** @type {(url: string) => any} */
  const makeWorker = (url) => {
    const worker = {
      url,
      sent: [],
      ended: false,
      onmessage: null,
      onerror: null,
      postMessage: (m) => worker.sent.push(m.type),
      terminate: () => (worker.ended = true),
      // What the worker posts back, or its failure.
      say: (data) => worker.onmessage({ data }),
      fail: (message) => worker.onerror({ message, preventDefault: () => {} }),
    };
    made.push(worker);
    return worker;
  };
  return { made, makeWorker };
}

const jspi = { Suspending: function () {}, promising: () => {} };

function workersFor(webAssembly) {
  const fakes = fakeWorkers();
  const glyphs = [];
  const workers = new RunWorkers(
    {
      workerUrl: (build) => `${build}.js`,
      slicesUrl: 'slices.js',
      makeWorker: fakes.makeWorker,
      onGlyphs: (g) => glyphs.push(g),
    },
    webAssembly,
  );
  return { workers, ...fakes, glyphs };
}

test("a run's three workers, joined, and the next run's made ready once it is taken", () => {
  const { workers, made } = workersFor(jspi);
  workers.prepare();
  workers.prepare();
  assert.deepEqual(
    made.map((w) => w.url),
    ['jspi.js', 'slices.js', 'jspi.js'],
  );
  const [run, slices, peer] = made;
  assert.deepEqual(run.sent, ['slicePort', 'peerPort']);
  assert.deepEqual(slices.sent, ['port']);
  assert.deepEqual(peer.sent, ['peer']);
  const set = workers.take();
  assert.equal(set.run, run);
  workers.prepare();
  assert.equal(made.length, 6);
  RunWorkers.end(set);
  assert.ok(run.ended && slices.ended && peer.ended);
});

test('a jspi program that does not load: the next run takes the Asyncify build', () => {
  for (const failure of ['stopped', 'error']) {
    const { workers, made } = workersFor(jspi);
    workers.prepare();
    if (failure === 'stopped') made[0].say({ type: 'stopped', reason: 'CompileError' });
    else made[0].fail('SyntaxError');
    assert.equal(workers.build, 'asyncify', failure);
    assert.ok(
      made.slice(0, 3).every((w) => w.ended),
      `${failure}: the jspi workers ended`,
    );
    assert.deepEqual(
      made.slice(3).map((w) => w.url),
      ['asyncify.js', 'slices.js', 'asyncify.js'],
    );
  }
  // Without promise integration, Asyncify from the start; its failure is the run's to tell.
  const { workers, made, glyphs } = workersFor({});
  assert.equal(workers.build, 'asyncify');
  workers.prepare();
  made[0].say({ type: 'glyphs', glyphs: ['x'] });
  assert.deepEqual(glyphs, [['x']]);
  made[0].say({ type: 'stopped', reason: 'later' });
  const set = workers.take();
  assert.deepEqual(set.failure, { type: 'stopped', reason: 'later' });
  assert.equal(made.length, 3, 'a loaded build is kept');
});

test("a slice reader or peer that fails is told to the run's worker; the run's own messages reach it", () => {
  const { workers, made } = workersFor({});
  workers.prepare();
  const [run, slices, peer] = made;
  const set = workers.take();
  const seen = [];
  set.onMessage = (m) => seen.push(m.type);
  run.say({ type: 'cells' });
  slices.fail('no slices');
  peer.say({ type: 'stopped', reason: 'out of memory' });
  assert.deepEqual(seen, ['cells']);
  assert.deepEqual(run.sent.slice(2), ['slicesFailed', 'peerFailed']);
});
