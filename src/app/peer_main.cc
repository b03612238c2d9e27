// The web build's peer entry (platform/peer.h): in a second instance of the
// program, which never runs main, the host calls these in turn: open once,
// take for each batch of games the run sends, finish once with the answer
// then read by answer, close at the end. The peer's count is the open's
// CountingPeer, which the host holds by its address. A count that fails
// (out of memory) makes take or finish give -1: the run's finish then
// reports it as its own count's failure would be.
#include <memory>
#include <string>

#include "rating/counting_peer.h"

namespace {

struct PeerJob {
  kalvoro::CountingPeer peer;
  std::string answer;
};

}  // namespace

extern "C" {

void* kalvoroPeerOpen() {
  try {
    return std::make_unique<PeerJob>().release();
  } catch (...) {
    return nullptr;
  }
}

int kalvoroPeerTake(void* job, const char* bytes, size_t size) {
  try {
    static_cast<PeerJob*>(job)->peer.take({bytes, size});
    return 0;
  } catch (...) {
    return -1;
  }
}

long kalvoroPeerFinish(void* job) {
  auto* peerJob = static_cast<PeerJob*>(job);
  try {
    peerJob->answer = peerJob->peer.finish();
    return long(peerJob->answer.size());
  } catch (...) {
    return -1;
  }
}

const char* kalvoroPeerAnswer(void* job) { return static_cast<PeerJob*>(job)->answer.data(); }

void kalvoroPeerClose(void* job) { std::default_delete<PeerJob>()(static_cast<PeerJob*>(job)); }
}
