// @ts-check
// Makes the page that needs nothing else: page.html with its script and
// its three worker scripts bundled (esbuild) and inlined: the run's worker
// twice, once with each build of the program (the program's kalvoro.js,
// its module as base64, then run_worker_main.mjs): the Asyncify build, and
// the build that waits by JS promise integration with the names of its
// imports that may wait, which the boot wraps for it; and the slice
// reader. A content security policy lets the page run only its own script
// and style, start its workers, and reach nothing at all: no request
// leaves the page. The licences of the npm packages bundled into the
// scripts are at the page's foot, as their terms ask. The test build of
// the page (--test) has the page's script with what the tests read
// (page_test_main.mjs).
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
// 2021); the same bytes for the same sources. Minified: the charting
// library is most of the page's script, which is a third of its size so.
/** @type {Set<string>} the folders of the npm packages bundled */
const packages = new Set();
const bundle = (/** @type {string} */ entry) => {
  const built = esbuild.buildSync({
    entryPoints: [path.join(here, entry)],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    charset: 'utf8',
    legalComments: 'none',
    minify: true,
    metafile: true,
    write: false,
  });
  for (const input of Object.keys(built.metafile.inputs)) {
    const m = input.match(/^(.*node_modules\/(?:@[^/]+\/)?[^/]+)\//);
    if (m) packages.add(m[1]);
  }
  return built.outputFiles[0].text;
};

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

// Each bundled package's name and version, then its licence and notice files.
const escaped = (/** @type {string} */ text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
/** @type {Map<string, string>} each package once, however many copies are bundled */
const licences = new Map();
for (const folder of packages) {
  const { name, version: at, license } = JSON.parse(read(path.join(folder, 'package.json')));
  const texts = fs
    .readdirSync(folder)
    .filter((f) => /^(licen[cs]e|notice)/i.test(f) && fs.statSync(path.join(folder, f)).isFile())
    .sort()
    .map((f) => read(path.join(folder, f)).trim());
  if (texts.length === 0) throw new Error(`${name} has no licence file`);
  licences.set(`${name} ${at}`, `${name} ${at} (${license})\n\n${texts.join('\n\n')}`);
}

let page = read(path.join(here, 'page.html')).replace(/\{\{VERSION\}\}/g, version);
for (const [name, text] of Object.entries(parts)) page = page.replace(`{{${name}}}`, () => text);
const licenceText = [...licences.keys()].sort().map((k) => licences.get(k));
page = page.replace('{{LICENCES}}', () => escaped(licenceText.join('\n\n\n')));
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
