// What emscripten's script gives the scripts it appends to the program's
// own (--post-js: host_calls.js, peer_job.js): the module object, its
// memory, web_host.js's names and the program's exports of
// app/peer_main.cc.
declare var Module: Record<string, any>;
declare var HEAPU8: Uint8Array;
declare var kalvoroErrno: Record<string, number>;
declare function kalvoroWait(start: (done: (value: number) => void) => void): number | Promise<number>;
declare function _malloc(size: number): number;
declare function _free(at: number): void;
declare function _kalvoroPeerOpen(): number;
declare function _kalvoroPeerTake(job: number, at: number, size: number): number;
declare function _kalvoroPeerFinish(job: number): number;
declare function _kalvoroPeerAnswer(job: number): number;
declare function _kalvoroPeerClose(job: number): void;
