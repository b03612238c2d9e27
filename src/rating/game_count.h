// GameCount: the count of a run's complete games, behind one small door.
// The run hands the player table over to the count, which owns it while it
// counts; the games come in file order (add), and finish gives the table
// back, with a row for each player in the order of first appearance (White
// before Black), Games and Sum written, and the failures the count kept, in
// game order, for the run to raise (raiseCountFailures). Nothing of the
// count reaches the console, the keyboard or the call chain before that, so
// it may overlap intake without any change of what is shown.
//
// How the count is made is chosen once, when the run starts it
// (countWayFor): on the calling thread; on threads, one, or P each owning
// the players of one part of the key's hash (counting_thread.h); or by the
// web page's peer instance (counting_peer.h). A way that cannot have its
// threads or its peer counts on the calling thread instead; every way gives
// the same table and failures.
#pragma once

#include <memory>
#include <vector>

#include "intake/game_table.h"
#include "platform/peer.h"
#include "rating/player_aggregation.h"
#include "store/record_table.h"

namespace kalvoro {

// The end of a count: the table handed back, and the failures kept.
struct CountedGames {
  std::unique_ptr<RecordTable> players;
  std::vector<CountFailure> failures;
};

class GameCount {
 public:
  virtual ~GameCount() = default;
  // The next complete game.
  virtual void add(const GameRecord& game) = 0;
  // Every game added is counted. A failure of the count itself (out of
  // memory) comes out here, or from add.
  virtual CountedGames finish() = 0;
};

enum class CountWay { Here, Threads, Peer };

// The way for a process that may run on `processors` processors: the peer
// where the system has one in place of threads (the web), on the calling
// thread with one processor, else on threads.
CountWay countWayFor(unsigned processors);

using PeerStarter = std::unique_ptr<Peer> (*)();

// The count of `players` (an empty player table, createPlayerTable), made
// the way given: on threads in `parts` parts (1 or more), by the peer that
// `peer` starts (a test gives its own).
std::unique_ptr<GameCount> startCount(std::unique_ptr<RecordTable> players, CountWay way,
                                      unsigned parts = 1, PeerStarter peer = startPeer);

// Raises the kept failures in order at kCountPlace, as the pass over all
// games would raise them; Quit ends the run at the first one it answers.
void raiseCountFailures(const CountedGames& counted);

}  // namespace kalvoro
