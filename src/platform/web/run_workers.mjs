// @ts-check
// The page's side of a run's workers. Each run has three: the run's worker
// with the program (run_worker.mjs), its slice reader (slice_worker.mjs)
// and its peer, a second run worker that counts for it (peer_link.mjs);
// the page joins the run's worker to each of the other two by a channel of
// their own. The next run's three are made ready while a run goes on, so
// that a run starts the moment its file is chosen: six workers at most.
// When a build's program does not load here, the page goes on with the
// other build (boot.mjs).

import { fallbackBuild, preferredBuild } from './boot.mjs';

/**
 * @typedef {import('./boot.mjs').Build} Build
 * @typedef {{ run: Worker, slices: Worker, peer: Worker, loaded: boolean, failure: any,
 *   onMessage: ((m: any) => void) | null, onFailure: ((reason: string) => void) | null }} RunSet
 *   loaded: its program is; failure: a `stopped` message that came before the run;
 *   onMessage, onFailure: the run's, once it took the set
 * @typedef {{ workerUrl(build: Build): string, slicesUrl: string,
 *   makeWorker(url: string): Worker, onGlyphs(glyphs: string[]): void }} RunWorkerOptions
 */

export class RunWorkers {
  /** @param {RunWorkerOptions} options @param {any} webAssembly */
  constructor(options, webAssembly) {
    this.options = options;
    /** @type {Build} */
    this.build = preferredBuild(webAssembly);
    /** @type {RunSet | null} */
    this.spare = null;
  }

  /** Makes the next run's workers ready, unless they are. */
  prepare() {
    if (this.spare) return;
    const { makeWorker, workerUrl, slicesUrl, onGlyphs } = this.options;
    const url = workerUrl(this.build);
    const run = makeWorker(url);
    const slices = makeWorker(slicesUrl);
    const peer = makeWorker(url);
    /** @type {RunSet} */
    const set = { run, slices, peer, loaded: false, failure: null, onMessage: null, onFailure: null };
    const notLoaded = () => {
      if (!set.loaded && set === this.spare) this.fallBack();
    };
    run.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'glyphs') {
        set.loaded = true;
        onGlyphs(m.glyphs);
      } else if (set.onMessage) {
        set.onMessage(m);
      } else if (m.type === 'stopped') {
        set.failure = m; // told when a run takes the set
      }
      if (m.type === 'stopped') notLoaded();
    };
    run.onerror = (e) => {
      e.preventDefault();
      if (set.onFailure) set.onFailure(e.message || 'the worker failed');
      else set.failure = { type: 'stopped', reason: e.message || 'the worker failed' };
      notLoaded();
    };

    const sliceChannel = new MessageChannel();
    slices.postMessage({ type: 'port', port: sliceChannel.port2 }, [sliceChannel.port2]);
    run.postMessage({ type: 'slicePort', port: sliceChannel.port1 }, [sliceChannel.port1]);
    slices.onerror = (e) => {
      e.preventDefault();
      run.postMessage({ type: 'slicesFailed' });
    };

    // The peer's failure is told to the run's worker, which then counts by
    // itself or reports the count's failure.
    const peerChannel = new MessageChannel();
    peer.postMessage({ type: 'peer', port: peerChannel.port2 }, [peerChannel.port2]);
    run.postMessage({ type: 'peerPort', port: peerChannel.port1 }, [peerChannel.port1]);
    const peerFailed = () => run.postMessage({ type: 'peerFailed' });
    peer.onmessage = (event) => {
      if (event.data.type === 'stopped') peerFailed();
    };
    peer.onerror = (e) => {
      e.preventDefault();
      peerFailed();
    };
    this.spare = set;
  }

  /** The ready workers, for a run: the page makes the next ones ready once it ends. */
  take() {
    this.prepare();
    const set = /** @type {RunSet} */ (this.spare);
    this.spare = null;
    return set;
  }

  /** Which build the next run takes, and a change of it. @param {Build} build */
  useBuild(build) {
    if (this.spare) RunWorkers.end(this.spare);
    this.spare = null;
    this.build = build;
    this.prepare();
  }

  fallBack() {
    const next = fallbackBuild(this.build);
    if (next) this.useBuild(next);
  }

  /** @param {RunSet} set */
  static end(set) {
    set.run.terminate();
    set.slices.terminate();
    set.peer.terminate();
  }
}
