// The web build's peer: the host's second instance of the program (in the
// page a worker that the page made ready with the run's; in node a second
// module instance called at once). The peer does its job on the bytes as
// they come; the answer is copied in once it is there.
#include "platform/peer.h"

#include "platform/web/web_host.h"

namespace kalvoro {

namespace {

class HostPeer : public Peer {
 public:
  void send(std::string_view bytes) override { kalvoroHostPeerSend(bytes.data(), bytes.size()); }
  bool finish(std::string& answer) override {
    long size = kalvoroHostPeerFinish();
    if (size < 0) return false;
    answer.resize(size_t(size));
    kalvoroHostPeerTakeAnswer(answer.data());
    return true;
  }
};

}  // namespace

std::unique_ptr<Peer> startPeer() {
  if (kalvoroHostPeerStart() == 0) return nullptr;
  return std::make_unique<HostPeer>();
}

}  // namespace kalvoro
