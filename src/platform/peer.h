// Peer: where this program's threads cannot share its memory (the web page:
// a worker shares memory only under cross-origin isolation, which a page
// opened as a file cannot have), a second instance of the program in a
// worker of its own takes over a job that a thread would do elsewhere (on
// the web: the count, CountingPeer). The job is handed over as byte
// strings, in order, and the peer answers once, at the end. On the other
// systems there is none (threads.h does the work): startPeer gives null, as
// it does when the host has no peer for the run.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kalvoro {

class Peer {
 public:
  virtual ~Peer() = default;
  // Hands the peer these bytes (copied), after those sent before; never waits.
  virtual void send(std::string_view bytes) = 0;
  // Waits for the peer's answer to everything sent: true with it in
  // `answer`, false when the peer failed (it ran out of memory, or its
  // worker ended). Called once; nothing is sent after it.
  virtual bool finish(std::string& answer) = 0;
};

// The run's peer, or null where there is none.
std::unique_ptr<Peer> startPeer();

// Whether the system has a peer in place of threads (the web build, which
// starts no thread); then a job that would go to a thread goes to the peer.
bool hasPeerInPlaceOfThreads();

}  // namespace kalvoro
