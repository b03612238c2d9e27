// @ts-check
// The run's peer (platform/peer.h) in the page: a second worker with the
// same program, which counts the run's games (rating/counting_peer.h) and
// answers once, at the end. The page joins the run's worker and its peer
// by a message channel; PeerLink is the run's end of it, servePeer the
// peer's. The program chooses what a send holds (the web's HostPeer sends
// batches of a quarter MiB): each send is one message.
//
// Its messages, on the channel between the run's worker and the peer:
//
// | message  | from | fields               | meaning                                                  |
// |----------|------|----------------------|----------------------------------------------------------|
// | `bytes`  | run  | bytes                | the next bytes of the count's job, in order              |
// | `finish` | run  |                      | nothing more comes: answer                               |
// | `answer` | peer | answer, memoryBytes  | the job's answer (null: the peer failed), and the peer's memory |
//
// A peer that does not load, or fails during the run, is told to the run's
// worker by the page (`peerFailed`, run_worker.mjs): a run that has not
// taken the peer then counts on its own; one that has gets no answer, which
// the program takes as running out of memory.

/**
 * @typedef {import('./slice_worker.mjs').Port} Port
 * @typedef {{ take(bytes: Uint8Array): void, finish(): Uint8Array | null }} PeerJob
 */

export class PeerLink {
  constructor() {
    /** @type {Port | null} */
    this.port = null;
    this.taken = false;
    this.failed = false;
    this.memoryBytes = 0; // the peer's, once it answered
    /** @type {((answer: Uint8Array | null) => void) | null} */
    this.answered = null;
  }

  /** @param {Port} port */
  attach(port) {
    this.port = port;
  }

  /** The peer failed: a wait for its answer ends without one. */
  fail() {
    this.failed = true;
    this.settle(null);
  }

  /** @param {Uint8Array | null} answer */
  settle(answer) {
    const answered = this.answered;
    this.answered = null;
    if (answered) answered(answer);
  }

  /** Whether the run has a peer: once a run, and only while it works. */
  start() {
    if (!this.port || this.taken || this.failed) return false;
    this.taken = true;
    return true;
  }

  /** @param {Uint8Array} bytes the module's own: copied */
  send(bytes) {
    const copy = bytes.slice();
    this.port?.postMessage({ type: 'bytes', bytes: copy }, [copy.buffer]);
  }

  /** @param {(answer: Uint8Array | null) => void} done */
  finish(done) {
    this.answered = done;
    if (this.failed || !this.port) return this.settle(null);
    this.port.onmessage = (event) => {
      this.memoryBytes = event.data.memoryBytes;
      this.settle(event.data.answer);
    };
    this.port.postMessage({ type: 'finish' });
  }
}

/**
 * Serves a run's count on `port` with the job of this worker's program.
 * @param {Port} port
 * @param {PeerJob} job
 * @param {() => number} memoryBytes the program's memory, told with the answer
 */
export function servePeer(port, job, memoryBytes) {
  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'bytes') return job.take(m.bytes);
    const answer = job.finish();
    port.postMessage({ type: 'answer', answer, memoryBytes: memoryBytes() }, answer ? [answer.buffer] : []);
  };
}
