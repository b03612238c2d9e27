// CountingPeer: the count as a peer instance of the program does it
// (platform/peer.h), where the run's instance cannot give it a thread: the
// run's CountingThread sends it the complete games in batches, as the bytes
// of their GameRecords, and at the end takes its answer, the counted
// players with their tallies and kept failures (GameAccumulator::
// takeCounted, as count_wire.h gives them), into its own count. The peer counts into a player table
// of its own, made as the run makes one, in game order; so the rows it hands back are those the run
// would have appended, in the same order.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rating/player_aggregation.h"
#include "store/record_table.h"

namespace kalvoro {

class CountingPeer {
 public:
  CountingPeer();
  // Counts the games whose records these bytes are (a whole number of them).
  void take(std::string_view games);
  // The answer to every game taken; the peer is done with.
  std::string finish();

 private:
  std::unique_ptr<RecordTable> players_;
  GameAccumulator accumulator_;
};

}  // namespace kalvoro
