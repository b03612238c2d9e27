// The web build's peer: the host's second instance of the program (in the
// page a worker that the page made ready with the run's; in node a second
// module instance called at once). The peer does its job on the bytes as
// they come; the answer is copied in once it is there. What is sent goes
// to the host in pieces of a quarter MiB (each send's bytes whole in one):
// a message between two workers costs about as much as counting some
// hundreds of games, and the host forwards each piece as one message.
#include "platform/peer.h"

#include <string>

#include "platform/web/web_host.h"

namespace kalvoro {

namespace {

constexpr size_t kPieceBytes = 256 << 10;

class HostPeer : public Peer {
 public:
  void send(std::string_view bytes) override {
    if (!pending_.empty() && pending_.size() + bytes.size() > kPieceBytes) sendPending();
    pending_.append(bytes);
    if (pending_.size() >= kPieceBytes) sendPending();
  }
  bool finish(std::string& answer) override {
    if (!pending_.empty()) sendPending();
    long size = kalvoroHostPeerFinish();
    if (size < 0) return false;
    answer.resize(size_t(size));
    kalvoroHostPeerTakeAnswer(answer.data());
    return true;
  }

 private:
  void sendPending() {
    kalvoroHostPeerSend(pending_.data(), pending_.size());
    pending_.clear();
  }

  std::string pending_;
};

}  // namespace

std::unique_ptr<Peer> startPeer() {
  if (kalvoroHostPeerStart() == 0) return nullptr;
  return std::make_unique<HostPeer>();
}

bool hasPeerInPlaceOfThreads() { return true; }

}  // namespace kalvoro
