// What emscripten's script gives peer_job.js, which it appends to the
// program's script (--post-js): the module object, its memory, and the
// program's exports of app/peer_main.cc.
declare var Module: Record<string, any>;
declare var HEAPU8: Uint8Array;
declare function _malloc(size: number): number;
declare function _free(at: number): void;
declare function _kalvoroPeerOpen(): number;
declare function _kalvoroPeerTake(job: number, at: number, size: number): number;
declare function _kalvoroPeerFinish(job: number): number;
declare function _kalvoroPeerAnswer(job: number): number;
declare function _kalvoroPeerClose(job: number): void;
