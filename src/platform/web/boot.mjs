// @ts-check
// The boot: which build of the program the page runs, how a worker loads
// it and calls its main. The page holds the program built twice, and the
// two differ only in their build flags (cmake/web.cmake) and here:
//
// - `jspi`, where the browser has JS promise integration: the imports
//   that may wait (their names come with the build) are wrapped so that
//   the promise they return suspends the program, and main runs through
//   its promising wrapper, on a stack of its own that can be suspended;
// - `asyncify` elsewhere: the module unwinds and rewinds its own stack,
//   and main is called as emscripten calls it.
//
// A browser may have promise integration and still not load that build's
// program (it also needs WebAssembly's own exceptions): the page then goes
// on with the other build (fallbackBuild).

/**
 * @typedef {'jspi' | 'asyncify'} Build
 * @typedef {{ createKalvoro: (options: object) => Promise<any>, wasmBase64: string,
 *   suspendingImports: string[] }} ProgramBuild what a worker's script holds of its build
 * @typedef {{ onExit: (status: number) => void, onStopped: (reason: string) => void,
 *   onError: (text: string) => void }} ProgramEvents
 */

/**
 * The build a browser with this WebAssembly runs best.
 * @param {any} webAssembly
 * @returns {Build}
 */
export function preferredBuild(webAssembly) {
  return typeof webAssembly.Suspending === 'function' && typeof webAssembly.promising === 'function'
    ? 'jspi'
    : 'asyncify';
}

/**
 * The build to go on with when `build` does not load here, or null.
 * @param {Build} build
 * @returns {Build | null}
 */
export function fallbackBuild(build) {
  return build === 'jspi' ? 'asyncify' : null;
}

/** @param {string} text @returns {Uint8Array} */
function decodeBase64(text) {
  const bytes = atob(text);
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) out[i] = bytes.charCodeAt(i);
  return out;
}

/**
 * Loads the program of `build`: its module, ready for main.
 * @param {ProgramBuild} build
 * @param {ProgramEvents} events
 * @param {any} webAssembly
 * @returns {Promise<any>}
 */
export function loadProgram(build, events, webAssembly = WebAssembly) {
  const wasmBinary = decodeBase64(build.wasmBase64);
  const suspending = build.suspendingImports;
  /**
   * @param {any} imports
   * @param {(result: { exports: any }) => void} receive
   */
  const instantiateForPromises = (imports, receive) => {
    for (const name of suspending) imports.env[name] = new webAssembly.Suspending(imports.env[name]);
    webAssembly.instantiate(wasmBinary, imports).then(
      (/** @type {any} */ { instance }) => {
        const exports = Object.assign({}, instance.exports);
        exports.main = webAssembly.promising(instance.exports.main);
        receive({ exports });
      },
      (/** @type {unknown} */ e) => events.onStopped(String(e)),
    );
    return {};
  };
  return build.createKalvoro({
    wasmBinary,
    instantiateWasm: suspending.length > 0 ? instantiateForPromises : undefined,
    noInitialRun: true,
    print: () => {},
    printErr: events.onError,
    onExit: events.onExit,
    onAbort: (/** @type {unknown} */ what) => events.onStopped(String(what)),
  });
}

/**
 * Calls the program's main with one argument. The promising main's
 * promise settles only by the ExitStatus of the program's exit(), which
 * onExit has reported, or by a failure of the module itself.
 * @param {any} program
 * @param {ProgramBuild} build
 * @param {string} argument
 * @param {(reason: string) => void} onStopped
 */
export function callMain(program, build, argument, onStopped) {
  if (build.suspendingImports.length === 0) {
    program.callMain([argument]);
    return;
  }
  const args = ['./this.program', argument].map((a) => new TextEncoder().encode(a + '\0'));
  const argv = program._malloc(4 * (args.length + 1));
  const pointers = args.map((bytes) => {
    const at = program._malloc(bytes.length);
    program.HEAPU8.set(bytes, at);
    return at;
  });
  new Int32Array(program.HEAPU8.buffer, argv, args.length + 1).set([...pointers, 0]);
  program._main(args.length, argv).catch((/** @type {any} */ e) => {
    if (!(e && e.name === 'ExitStatus')) onStopped(String(e));
  });
}
