#include "rating/game_count.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "support/count_games.h"
#include "support/fake_console.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;
using testing::gameOf;
using testing::rowsOf;

int peersStarted = 0;
std::unique_ptr<Peer> inProcessPeer() {
  ++peersStarted;
  return std::make_unique<testing::InProcessPeer>();
}
std::unique_ptr<Peer> noPeer() {
  ++peersStarted;
  return nullptr;
}

// Games counted each way, over many batches and with overflows, give the
// rows and the failures, in order, of the same games counted directly by
// the accumulator: on the calling thread; on one thread, and where it
// cannot start; in two and in seven parts, in seven of which only three
// threads start, in more than a side's part number holds, and in none; by
// the peer, whose answer the count then takes as its own, and where the
// host has none. Also when the games end with fewer batches handed over
// than a thread waits for before it wakes, or with the queue full. A file
// of fewer games than a batch is counted at finish, and never starts a
// thread or the peer.
TEST(GameCountTest, EveryWayCountsAsTheAccumulatorDoesDirectly) {
  enum Way {
    kDirect,
    kHere,
    kThread,
    kNoThread,
    kTwoParts,
    kSevenParts,
    kThreeOfSeven,
    kTooManyParts,
    kNoParts,
    kPeer,
    kNoPeer,
    kWays
  };
  for (auto [gameCount, narrow] :
       {std::pair{300, false}, {600, false}, {2100, true}, {30000, false}, {1200, true}}) {
    SCOPED_TRACE(gameCount);
    SCOPED_TRACE(narrow);
    // Narrow count fields: Games and Sum of many players overflow, in every part.
    setNarrowCountFieldsForTesting(narrow);
    std::vector<GameRecord> games;
    for (int i = 0; i < gameCount; ++i) {
      // One player's name in two cases: one key, one part.
      games.push_back(gameOf((i % 3 ? "P" : "p") + std::to_string(i % 997),
                             "Q" + std::to_string(i % 2), i % 7 ? "0-1" : "1/2-1/2", 99999,
                             1000 + i % 50));
    }
    const bool batched = gameCount >= 2048;
    std::vector<std::string> rows[kWays];
    std::string shown[kWays];
    for (int way = kDirect; way < kWays; ++way) {
      SCOPED_TRACE(way);
      FakeConsole fake;
      fake.keys() = std::string(20000, 'd');
      CountedGames counted{createPlayerTable(), {}};
      if (way == kDirect) {
        GameAccumulator accumulator(*counted.players);
        for (const GameRecord& g : games) accumulator.countGame(g);
        counted.failures = accumulator.finish();
      } else {
        peersStarted = 0;
        // The first thread does not start, or the fourth: three parts count.
        if (way == kNoThread) setFaultPlan({SystemCall::ThreadStart, 1, 11});
        if (way == kThreeOfSeven) setFaultPlan({SystemCall::ThreadStart, 4, 11});
        // Too many parts: no more threads start than a part number holds.
        if (way == kTooManyParts) setFaultPlan({SystemCall::ThreadStart, 256, 11});
        // More parts than a side's part number holds: as many as it holds;
        // none: one.
        const unsigned parts = way == kTwoParts                             ? 2
                               : way == kSevenParts || way == kThreeOfSeven ? 7
                               : way == kTooManyParts                       ? 1000
                               : way == kNoParts                            ? 0
                                                                            : 1;
        const CountWay countWay = way == kHere                     ? CountWay::Here
                                  : way == kPeer || way == kNoPeer ? CountWay::Peer
                                                                   : CountWay::Threads;
        std::unique_ptr<GameCount> count = startCount(std::move(counted.players), countWay, parts,
                                                      way == kPeer ? inProcessPeer : noPeer);
        for (const GameRecord& g : games) count->add(g);
        counted = count->finish();
        EXPECT_EQ(faultFired(), (way == kNoThread || way == kThreeOfSeven) && batched);
        setFaultPlan({});
        EXPECT_EQ(peersStarted, (way == kPeer || way == kNoPeer) && batched ? 1 : 0);
      }
      EXPECT_EQ(fake.shown(), "");
      raiseCountFailures(counted);
      shown[way] = fake.shown();
      rows[way] = rowsOf(*counted.players);
    }
    setNarrowCountFieldsForTesting(false);
    if (gameCount == 30000) {
      EXPECT_NE(shown[0].find("SUM"), std::string::npos);  // the case holds overflows
    }
    if (narrow) {
      EXPECT_NE(shown[0].find("GAMES"), std::string::npos);
    }
    for (int way = kHere; way < kWays; ++way) {
      EXPECT_EQ(shown[way], shown[0]) << way;
      EXPECT_EQ(rows[way], rows[0]) << way;
    }
  }
}

// The way follows the processors: the calling thread for one, threads for
// more; this system has no peer in place of threads.
TEST(GameCountTest, TheWayFollowsTheProcessors) {
  EXPECT_FALSE(hasPeerInPlaceOfThreads());
  EXPECT_EQ(countWayFor(1), CountWay::Here);
  EXPECT_EQ(countWayFor(2), CountWay::Threads);
  EXPECT_EQ(countWayFor(64), CountWay::Threads);
}

}  // namespace
}  // namespace kalvoro
