// @ts-check
// The peer's side of the host (platform/peer.h), appended to the program's
// script: for the embedder of a peer instance (the page's peer worker,
// node's second instance), peerJob() starts the peer's job in this
// instance, whose take(bytes) hands it each batch the run sent, in order,
// and finish() gives its answer (a copy), or null when the job failed
// (out of memory). The job's instance serves no other run.
Module['peerJob'] = function () {
  var job = _kalvoroPeerOpen();
  var failed = job === 0;
  var buffer = 0,
    capacity = 0;
  return {
    /** @param {Uint8Array} bytes */
    take: function (bytes) {
      if (failed) return;
      if (bytes.length > capacity) {
        if (buffer) _free(buffer);
        buffer = _malloc(bytes.length);
        capacity = bytes.length;
        if (!buffer) return void (failed = true);
      }
      HEAPU8.set(bytes, buffer);
      if (_kalvoroPeerTake(job, buffer, bytes.length) < 0) failed = true;
    },
    finish: function () {
      var size = failed ? -1 : _kalvoroPeerFinish(job);
      if (size < 0) return null;
      var at = _kalvoroPeerAnswer(job);
      var answer = HEAPU8.slice(at, at + size);
      _kalvoroPeerClose(job);
      return answer;
    },
  };
};
