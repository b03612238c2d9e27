/*
 * Chooses how a run's games are counted, builds the counter for that way, and afterwards raises
 * the overflows it kept. The same-thread counter passes each game straight to a GameAccumulator
 * working on the table it owns.
 */
#include "rating/game_count.h"

#include "console/call_chain.h"
#include "console/run_failure.h"
#include "rating/counting_peer.h"
#include "rating/counting_thread.h"

namespace kalvoro {

namespace {

// The count on the calling thread, each game as it is added.
class HereCount : public GameCount {
 public:
  explicit HereCount(std::unique_ptr<RecordTable> players)
      : players_(std::move(players)), count_(*players_) {}
  void add(const GameRecord& game) override { count_.countGame(game); }
  CountedGames finish() override {
    // Counts the sides still queued and writes Games and Sum, so the table is complete before it
    // is handed over.
    std::vector<CountFailure> failures = count_.finish();
    return {std::move(players_), std::move(failures)};
  }

 private:
  // Declared before count_, which refers to the table from its constructor on and so must be built
  // after it and destroyed before it.
  std::unique_ptr<RecordTable> players_;
  GameAccumulator count_;  // counts into *players_
};

}  // namespace

CountWay countWayFor(unsigned processors) {
  if (hasPeerInPlaceOfThreads()) return CountWay::Peer;
  // A count of 0 also gives Here.
  return processors > 1 ? CountWay::Threads : CountWay::Here;
}

std::unique_ptr<GameCount> startCount(std::unique_ptr<RecordTable> players, CountWay way,
                                      unsigned parts, PeerStarter peer) {
  switch (way) {
    case CountWay::Threads:
      return std::make_unique<CountingThread>(std::move(players), parts);
    case CountWay::Peer:
      return std::make_unique<PeerCount>(std::move(players), peer);
    case CountWay::Here:
      break;
  }
  return std::make_unique<HereCount>(std::move(players));
}

// Traced as the pass over all games, whose place each failure names.
void raiseCountFailures(const CountedGames& counted) {
  TracedScope frame(kCountPlace.frame, kCountPlace.file, kCountPlace.whiteLine);
  for (const CountFailure& kept : counted.failures) {
    // Moves the frame to White's or Black's line before the failure is raised.
    frame.at(kept.line);
    RunFailure failure = dataWidthFailure(counted.players->field(kept.field).name);
    raiseFailure(failure);
  }
}

}  // namespace kalvoro
