// @ts-check
// The web build's program run by node as a command: `node run_in_node.mjs
// KALVORO_JS [ARGUMENT...]`. The run's folder is the current directory,
// standard output is the console (no grid: the no-terminal mode) and what
// standard input holds, read whole before the run starts, the keys; the exit
// status is the program's. The end-to-end tests run the web program this
// way against the Linux program's bytes, as they run the Windows one.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const [moduleFile, ...args] = process.argv.slice(2);
const createKalvoro = createRequire(import.meta.url)(path.resolve(moduleFile));

let keys = Buffer.alloc(0);
try {
  keys = fs.readFileSync(0);
} catch {
  // no standard input: no keys
}
let keysRead = 0;
// The run's peer (platform/peer.h): a second instance of the program, whose
// job is called at once where the page's peer worker would get a message.
let peerJob = null;
let peerModule = null;
const buffer = Buffer.alloc(1 << 20); // a read's bytes on their way to the module
let folderFiles = [];

const writeAll = (fd, bytes) => {
  for (let at = 0; at < bytes.length;) at += fs.writeSync(fd, bytes, at, bytes.length - at);
};
const errorName = (e) => (typeof e?.code === 'string' ? e.code : 'EIO');

const host = {
  rows: 0,
  cols: 0,
  output: (bytes) => writeAll(1, bytes),
  error: (bytes) => writeAll(2, bytes),
  showCells: () => {},
  readKeys(capacity, timeoutMs, done) {
    if (keysRead >= keys.length) return done(null);
    const n = Math.min(capacity, keys.length - keysRead);
    done(keys.subarray(keysRead, keysRead + n));
    keysRead += n;
  },
  now: () => performance.now(),
  mouseReporting: () => {},
  fileExists(name) {
    try {
      return fs.statSync(name).isFile();
    } catch {
      return false;
    }
  },
  // The folder's files, folders left out: read once for a file test, which
  // asks for them from index 0 on.
  fileName(index) {
    if (index === 0) folderFiles = fs.readdirSync('.').filter((name) => host.fileExists(name));
    return index < folderFiles.length ? folderFiles[index] : null;
  },
  open(name) {
    try {
      return fs.openSync(name, 'r');
    } catch (e) {
      return errorName(e);
    }
  },
  read(fd, size, put, done) {
    let n;
    try {
      n = fs.readSync(fd, buffer, 0, Math.min(size, buffer.length), null);
    } catch (e) {
      return done(errorName(e));
    }
    put(buffer.subarray(0, n));
    done(n);
  },
  close: (fd) => fs.closeSync(fd),
  create(name, done) {
    try {
      done(fs.openSync(name, 'w'));
    } catch (e) {
      done(errorName(e));
    }
  },
  write(fd, bytes, done) {
    try {
      writeAll(fd, bytes);
      done(0);
    } catch (e) {
      done(errorName(e));
    }
  },
  closeListing(fd, done) {
    try {
      fs.closeSync(fd);
      done(0);
    } catch (e) {
      done(errorName(e));
    }
  },
  peerStart() {
    if (!peerModule || peerJob) return false;
    peerJob = peerModule.peerJob();
    return true;
  },
  peerSend: (bytes) => peerJob.take(bytes),
  peerFinish: (done) => done(peerJob.finish()),
  remove(name) {
    try {
      fs.unlinkSync(name);
    } catch {
      // as the program's other systems: a failed removal is not reported
    }
  },
};

const printErr = (text) => process.stderr.write(text + '\n');
Promise.all([
  createKalvoro({
    kalvoroHost: host,
    arguments: args,
    noInitialRun: true,
    print: () => {},
    printErr,
    onExit: (status) => process.exit(status),
  }),
  createKalvoro({ kalvoroHost: {}, noInitialRun: true, print: () => {}, printErr }),
]).then(([module, peer]) => {
  peerModule = peer;
  module.callMain(args);
});
