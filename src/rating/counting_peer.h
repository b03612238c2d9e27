// The count by a peer instance of the program (platform/peer.h), the web
// page's way, where the run's instance cannot have a thread: both sides.
//
// PeerCount is the run's side: it sends the complete games to the peer, in
// order, as the bytes of their GameRecords, and at finish takes its answer,
// the counted players with their tallies and kept failures (count_wire.h),
// into the run's table as the rows the count would have appended there. A
// run of fewer than kEarlyGames games is counted on the calling thread at
// finish and never starts the peer; so is a run whose host has no peer.
//
// CountingPeer is the peer's side: it counts the games into a player table
// of its own, made as the run makes one, in game order; so the rows it hands
// back are those the run would have appended, in the same order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rating/count_wire.h"
#include "rating/game_count.h"
#include "rating/player_aggregation.h"
#include "store/record_table.h"

namespace kalvoro {

class PeerCount : public GameCount {
 public:
  static constexpr size_t kEarlyGames = 2048;

  PeerCount(std::unique_ptr<RecordTable> players, PeerStarter start);
  void add(const GameRecord& game) override;
  CountedGames finish() override;

 private:
  std::unique_ptr<RecordTable> players_;
  GameAccumulator here_;  // where no peer counts: into *players_
  PeerStarter start_;
  std::vector<GameRecord> early_;  // the games before the peer is started
  bool started_ = false;           // the peer was started, or found missing
  std::unique_ptr<Peer> peer_;
};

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

// A count's end as the other instance takes it: every row of `players`, in
// record order, and the failures.
CountedPlayers countedPlayersOf(const RecordTable& players, std::vector<CountFailure> failures);
// Appends the rows handed over to `players`, which has counted no game, as
// if it had counted those games itself. Rows that do not fit its table are
// refused whole (std::runtime_error).
void appendCounted(const CountedPlayers& counted, RecordTable& players);

}  // namespace kalvoro
