// @ts-check
// The run's worker script (run_worker.mjs). The page's build puts the
// program's script before this one, with its module as base64 and the
// names of its imports that may wait (make_page.mjs).
import { serveRunWorker } from './run_worker.mjs';

const build = /** @type {any} */ (globalThis);
serveRunWorker(/** @type {any} */ (self), {
  createKalvoro: build.createKalvoro,
  wasmBase64: build.kalvoroWasmBase64,
  suspendingImports: build.kalvoroSuspendingImports,
});
