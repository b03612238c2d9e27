// @ts-check
// The run's worker: it loads the program as soon as it starts, before the
// page has a file for it (the page keeps one ready, so that a run starts
// the moment its file is chosen), then takes one of two roles, the run
// (run_host.mjs) or the peer of another run (peer_link.mjs), by the first
// of `start` and `peer` that comes.
//
// Its messages with the page:
//
// | message       | from   | fields                                   | meaning                                             |
// |---------------|--------|------------------------------------------|-----------------------------------------------------|
// | `slicePort`   | page   | port                                     | the channel to this run's slice reader              |
// | `peerPort`    | page   | port                                     | the channel to this run's peer                      |
// | `slicesFailed`| page   |                                          | the slice reader did not load, or failed            |
// | `peerFailed`  | page   |                                          | the peer did not load, or failed                    |
// | `start`       | page   | file, argument, rows, cols, keys, folder, crlf | run the program on `file` (keys typed ahead; folder: where listings go, or null; crlf: its LF read as CR LF) |
// | `peer`        | page   | port                                     | be the peer of the run at the port's other end      |
// | `key`         | page   | name, character, modifiers               | a key pressed (keys.mjs)                            |
// | `click`       | page   | row, col                                 | a left click on a cell                              |
// | `glyphs`      | worker | glyphs                                   | the program is loaded: each byte's glyph (256 strings) |
// | `cells`       | worker | cells, rows, cols, cursorRow, cursorCol, bells | the grid to show: a byte and a colour a cell |
// | `output`      | worker | bytes                                    | standard output (none with a grid)                  |
// | `error`       | worker | bytes                                    | the error stream                                    |
// | `mouse`       | worker | on                                       | whether clicks are reported to the program          |
// | `progress`    | worker | read, size                               | the bytes of the game file the program has read, of its size (null: a gzip file's content, of a size not known), now and then and at its end |
// | `end`         | worker | status, files, countedByPeer, memoryBytes| the exit status and the listings left, each as its chunks (null: saved in the folder) |
// | `stopped`     | worker | reason                                   | the program failed to load, or the module failed    |

import { callMain, loadProgram } from './boot.mjs';
import { KeyQueue } from './keys.mjs';
import { Listings } from './listings.mjs';
import { PeerLink, servePeer } from './peer_link.mjs';
import { makeRunHost } from './run_host.mjs';
import { SliceReader } from './slice_reader.mjs';

/**
 * @typedef {import('./boot.mjs').ProgramBuild} ProgramBuild
 * @typedef {{ postMessage(message: any, transfer?: Transferable[]): void,
 *   onmessage: ((event: MessageEvent) => void) | null,
 *   addEventListener(type: string, listener: (event: any) => void): void }} WorkerScope
 */

/**
 * The glyph of each byte, as the program shows it.
 * @param {any} program
 * @param {number} scratch 64 bytes of the program's memory
 */
function glyphTable(program, scratch) {
  const decoder = new TextDecoder();
  return Array.from({ length: 256 }, (_, b) => {
    const n = program._kalvoroWebGlyph(b, scratch, 64);
    return decoder.decode(program.HEAPU8.subarray(scratch, scratch + n));
  });
}

/**
 * Serves the page from this worker, with the program of `build`.
 * @param {WorkerScope} scope
 * @param {ProgramBuild} build
 */
export function serveRunWorker(scope, build) {
  /** @type {any} */
  let program = null;
  let scratch = 0; // 64 bytes in the program for a key's bytes
  const keys = new KeyQueue();
  /** @type {any[]} */
  const keyEvents = []; // key and click messages that came before the program
  const slices = new SliceReader();
  const peer = new PeerLink();
  /** @type {any} */
  let role = null; // the `start` or `peer` message, once one came
  /** @type {((status: number) => void) | null} */
  let endRun = null;
  /** @type {{ keyCame(): void } | null} */
  let host = null;

  const post = scope.postMessage.bind(scope);
  const stopped = (/** @type {string} */ reason) => post({ type: 'stopped', reason });

  /** @param {any} m a key or click message */
  const addKey = (m) => {
    if (!program) return keyEvents.push(m);
    const n =
      m.type === 'click'
        ? program._kalvoroWebClickBytes(m.row, m.col, scratch, 64)
        : program._kalvoroWebKeyBytes(m.name, m.character, m.modifiers, scratch, 64);
    keys.push(program.HEAPU8.slice(scratch, scratch + n));
    host?.keyCame();
  };

  /** @param {any} start */
  const run = (start) => {
    const listings = new Listings(start.folder || null);
    const runHost = makeRunHost(start, { post, keys, slices, listings, peer });
    host = runHost;
    let finished = false;
    endRun = (status) => {
      if (finished) return;
      finished = true;
      const files = listings.list();
      const transfer = files.flatMap((f) => (f.chunks ? f.chunks.map((c) => c.buffer) : []));
      post(
        {
          type: 'end',
          status,
          files,
          countedByPeer: peer.memoryBytes > 0,
          memoryBytes: program.HEAPU8.length + peer.memoryBytes,
        },
        transfer,
      );
    };
    program.kalvoroHost = runHost;
    if (start.keys) keys.push(start.keys);
    callMain(program, build, start.argument, stopped);
  };

  const begin = () => {
    if (!program || !role) return;
    if (role.type === 'start') run(role);
    else servePeer(role.port, program.peerJob(), () => program.HEAPU8.length);
  };

  loadProgram(build, {
    onExit: (status) => endRun?.(status),
    onStopped: stopped,
    onError: (text) => post({ type: 'error', bytes: new TextEncoder().encode(text + '\r\n') }),
  }).then(
    (ready) => {
      program = ready;
      scratch = program._malloc(64);
      post({ type: 'glyphs', glyphs: glyphTable(program, scratch) });
      keyEvents.splice(0).forEach(addKey);
      begin();
    },
    (e) => stopped(String(e)),
  );

  // The program's exit() ends its run by throwing ExitStatus through
  // whatever called it, which after a wait is this worker's event handler:
  // the end is already reported, and the throw is no failure.
  scope.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });
  scope.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });

  scope.onmessage = (event) => {
    const m = event.data;
    switch (m.type) {
      case 'slicePort':
        return slices.attach(m.port);
      case 'peerPort':
        return peer.attach(m.port);
      case 'slicesFailed':
        return slices.fail();
      case 'peerFailed':
        return peer.fail();
      case 'key':
      case 'click':
        return addKey(m);
      case 'start':
      case 'peer':
        if (role) return;
        role = m;
        return begin();
    }
  };
}
