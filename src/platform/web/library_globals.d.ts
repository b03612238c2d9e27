// What emscripten gives web_host.js as it runs it at the link (its
// settings and helpers), and what the functions web_host.js hands it find
// in the program's script, where they are copied (emscripten's Asyncify,
// and host_calls.js's calls).
declare var ASYNCIFY: number;
declare function cDefine(name: string): number;
declare function mergeInto(library: object, functions: object): void;
declare var LibraryManager: { library: object };
declare var Asyncify: { handleSleep(start: (wakeUp: (value: number) => void) => void): number };
declare var kalvoroHostCalls: Record<string, (...args: number[]) => any>;
