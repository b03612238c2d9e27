// @ts-check
// Makes the page that needs nothing else: page.html with its script and
// its three worker scripts bundled (esbuild) and inlined: the run's worker
// twice, once with each build of the program (the program's kalvoro.js,
// its module as base64, then run_worker_main.mjs): the Asyncify build, and
// the build that waits by JS promise integration with the names of its
// imports that may wait, which the boot wraps for it; and the slice
// reader. A content security policy lets the page run only its own script
// and style, start its workers, and reach nothing at all: no request
// leaves the page. The test build of the page (--test) has the page's
// script with what the tests read (page_test_main.mjs).
//
//   node make_page.mjs [--test] KALVORO_JS KALVORO_WASM JSPI_KALVORO_JS JSPI_KALVORO_WASM
//                      JSPI_WAITS VERSION OUT_HTML
// JSPI_WAITS: the waiting imports' names, comma-separated.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const args = process.argv.slice(2);
const test = args[0] === '--test';
const [programFile, wasmFile, jspiProgramFile, jspiWasmFile, jspiWaits, version, outFile] = test ? args.slice(1) : args;
const here = path.dirname(fileURLToPath(import.meta.url));
const read = (/** @type {string} */ f) => fs.readFileSync(f, 'utf8');

// One script of the modules from `entry` on, for the browsers that run
// WebAssembly SIMD and JS promise integration's fallback (every one since
// 2021); the same bytes for the same sources.
const bundle = (/** @type {string} */ entry) =>
  esbuild.buildSync({
    entryPoints: [path.join(here, entry)],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    charset: 'utf8',
    legalComments: 'none',
    write: false,
  }).outputFiles[0].text;

const runWorker = bundle('run_worker_main.mjs');
// The run worker's host comes last: it loads the program as soon as the
// worker starts.
/** @type {(program: string, wasm: string, suspendingImports: string[]) => string} */
const workerSource = (program, wasm, suspendingImports) =>
  [
    read(program),
    `var kalvoroWasmBase64 = "${fs.readFileSync(wasm).toString('base64')}";`,
    `var kalvoroSuspendingImports = ${JSON.stringify(suspendingImports)};`,
    runWorker,
  ].join('\n');

// Each text sits in a script element: it must hold nothing that ends that
// element early.
/** @type {(text: string, what: string) => string} */
const inlined = (text, what) => {
  for (const bad of ['</script', '<!--']) {
    if (text.toLowerCase().includes(bad)) throw new Error(`${what} holds "${bad}"`);
  }
  return text;
};
const parts = {
  WORKER: inlined(workerSource(programFile, wasmFile, []), 'the worker'),
  JSPI_WORKER: inlined(workerSource(jspiProgramFile, jspiWasmFile, jspiWaits.split(',')), 'the jspi worker'),
  SLICE_WORKER: inlined(bundle('slice_worker_main.mjs'), 'the slice worker'),
  PAGE_SCRIPT: inlined(bundle(test ? 'page_test_main.mjs' : 'page_main.mjs'), "the page's script"),
};

let page = read(path.join(here, 'page.html')).replace(/\{\{VERSION\}\}/g, version);
for (const [name, text] of Object.entries(parts)) page = page.replace(`{{${name}}}`, () => text);
const hash = (/** @type {string} */ text) =>
  `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const body = (/** @type {string} */ tag) => {
  const m = page.match(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`));
  if (!m) throw new Error(`page.html has no <${tag}>`);
  return m[1];
};
const csp = [
  "default-src 'none'",
  `script-src ${hash(body('script'))} 'wasm-unsafe-eval'`,
  `style-src ${hash(body('style'))}`,
  'worker-src blob:',
  "connect-src 'none'",
  "img-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');
page = page.replace('{{CSP}}', csp);
fs.writeFileSync(outFile, page);
