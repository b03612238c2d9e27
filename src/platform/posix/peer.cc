// POSIX threads share the program's memory: no peer.
#include "platform/peer.h"

namespace kalvoro {

std::unique_ptr<Peer> startPeer() { return nullptr; }

bool hasPeerInPlaceOfThreads() { return false; }

}  // namespace kalvoro
