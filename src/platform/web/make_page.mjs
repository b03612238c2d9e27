// Makes the page that needs nothing else: page.html with the worker's
// script inlined twice, once with each build of the program (worker_host.js,
// the program's kalvoro.js and its module as base64): the Asyncify build,
// and the build that waits by JS promise integration with the names of its
// imports that may wait, which the worker wraps for it. A content security
// policy lets the page run only its own script and style, start its
// worker, and reach nothing at all: no request leaves the page.
//
//   node make_page.mjs PAGE_HTML WORKER_HOST_JS KALVORO_JS KALVORO_WASM
//                      JSPI_KALVORO_JS JSPI_KALVORO_WASM JSPI_WAITS VERSION OUT_HTML
// JSPI_WAITS: the waiting imports' names, comma-separated.
import crypto from 'node:crypto';
import fs from 'node:fs';

const [pageFile, hostFile, programFile, wasmFile, jspiProgramFile, jspiWasmFile, jspiWaits, version, outFile] =
  process.argv.slice(2);
const read = (f) => fs.readFileSync(f, 'utf8');

// The host comes last: it loads the program as soon as the worker starts.
const workerSource = (program, wasm, suspendingImports) => {
  const text = [
    read(program),
    `var kalvoroWasmBase64 = "${fs.readFileSync(wasm).toString('base64')}";`,
    `var kalvoroSuspendingImports = ${JSON.stringify(suspendingImports)};`,
    read(hostFile),
  ].join('\n');
  // The worker's text sits in a script element the browser does not run: it
  // must hold nothing that ends that element early.
  for (const bad of ['</script', '<!--']) {
    if (text.toLowerCase().includes(bad)) throw new Error(`the worker's script holds "${bad}"`);
  }
  return text;
};
const worker = workerSource(programFile, wasmFile, []);
const jspiWorker = workerSource(jspiProgramFile, jspiWasmFile, jspiWaits.split(','));

let page = read(pageFile).replace(/\{\{VERSION\}\}/g, version).replace('{{WORKER}}', () => worker)
  .replace('{{JSPI_WORKER}}', () => jspiWorker);
const hash = (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const body = (tag) => {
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
