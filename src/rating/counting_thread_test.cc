#include "rating/counting_thread.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "rating/counting_peer.h"
#include "support/fake_console.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;

// The web build's peer, in this process: what is sent goes to a
// CountingPeer as the peer instance's would.
class InProcessPeer : public Peer {
 public:
  void send(std::string_view bytes) override { peer_.take(bytes); }
  bool finish(std::string& answer) override {
    answer = peer_.finish();
    return true;
  }

 private:
  CountingPeer peer_;
};

// A peer whose worker ended: it takes the batches and never answers.
class FailedPeer : public Peer {
 public:
  void send(std::string_view) override {}
  bool finish(std::string&) override { return false; }
};

int peersStarted = 0;
std::unique_ptr<Peer> inProcessPeer() {
  ++peersStarted;
  return std::make_unique<InProcessPeer>();
}
std::unique_ptr<Peer> failedPeer() { return std::make_unique<FailedPeer>(); }
std::unique_ptr<Peer> noPeer() { return nullptr; }

// Makes the first thread start of its lifetime fail, as a system out of
// threads would.
struct NoThread {
  NoThread() { setFaultPlan({SystemCall::ThreadStart, 1, 11}); }
  ~NoThread() { setFaultPlan({}); }
};

GameRecord gameOf(const std::string& white, const std::string& black, const std::string& result,
                  int64_t whiteElo, int64_t blackElo) {
  GameRecord game{};
  std::string w = white, b = black, r = result;
  w.resize(sizeof game.white, ' ');
  b.resize(sizeof game.black, ' ');
  r.resize(sizeof game.result, ' ');
  w.copy(game.white, sizeof game.white);
  b.copy(game.black, sizeof game.black);
  r.copy(game.result, sizeof game.result);
  game.whiteElo = whiteElo;
  game.blackElo = blackElo;
  return game;
}

// Every player's row as text, in row order.
std::vector<std::string> rowsOf(RecordTable& players) {
  std::vector<std::string> rows;
  for (uint32_t record = 1; record <= players.recordCount(); ++record) {
    players.go(record);
    rows.push_back(std::string(players.getText(kPlayer)) + " " +
                   std::to_string(players.getNumber(kGames)) + " " +
                   std::to_string(players.getNumber(kSum)) + " " +
                   std::to_string(players.getNumber(kElo)));
  }
  return rows;
}

// Games counted on the thread, over many batches and with overflows, give
// the rows and the failures, in order, of the same games counted directly;
// also when the games end with fewer batches handed over than the thread
// waits for before it wakes, or with the queue full. The same where no
// thread starts: by the peer, whose answer the count then takes as its own,
// and without one, batch by batch on the adding thread. A file of fewer
// games than a batch is counted at finish, never by the peer.
TEST(CountingThreadTest, CountsAsTheAccumulatorDoesDirectly) {
  enum Way { kDirect, kThread, kPeer, kNoPeer, kTwoParts, kSevenParts, kThreeOfSeven, kWays };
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
    std::vector<std::string> rows[kWays];
    std::string shown[kWays];
    for (int way = kDirect; way < kWays; ++way) {
      SCOPED_TRACE(way);
      FakeConsole fake;
      fake.keys() = std::string(20000, 'd');
      auto players = createPlayerTable();
      GameAccumulator accumulator(*players);
      if (way == kDirect) {
        for (const GameRecord& g : games) accumulator.countGame(g);
      } else {
        std::optional<NoThread> noThread;
        if (way == kPeer || way == kNoPeer) noThread.emplace();
        peersStarted = 0;
        const unsigned parts = way == kTwoParts ? 2 : way >= kSevenParts ? 7 : 1;
        // The fourth thread does not start: three parts count.
        if (way == kThreeOfSeven) setFaultPlan({SystemCall::ThreadStart, 4, 11});
        CountingThread counting(accumulator, parts, way == kPeer ? inProcessPeer : noPeer);
        for (const GameRecord& g : games) counting.add(g);
        counting.finish();
        const bool batched = gameCount >= 2048;
        EXPECT_EQ(faultFired(),
                  (way == kPeer || way == kNoPeer || way == kThreeOfSeven) && batched);
        setFaultPlan({});
        EXPECT_EQ(peersStarted, way == kPeer && batched ? 1 : 0);
      }
      EXPECT_EQ(fake.shown(), "");
      accumulator.raiseDeferredFailures();
      shown[way] = fake.shown();
      rows[way] = rowsOf(*players);
    }
    setNarrowCountFieldsForTesting(false);
    if (gameCount == 30000) {
      EXPECT_NE(shown[0].find("SUM"), std::string::npos);  // the case holds overflows
    }
    if (narrow) {
      EXPECT_NE(shown[0].find("GAMES"), std::string::npos);
    }
    for (int way = kThread; way < kWays; ++way) {
      EXPECT_EQ(shown[way], shown[0]) << way;
      EXPECT_EQ(rows[way], rows[0]) << way;
    }
  }
}

// A peer that fails (its worker ran out of memory) fails the count at
// finish, as the count's own running out of memory does.
TEST(CountingThreadTest, APeerThatFailsFailsTheCountAtFinish) {
  auto players = createPlayerTable();
  GameAccumulator accumulator(*players);
  NoThread noThread;
  CountingThread counting(accumulator, 1, failedPeer);
  for (int i = 0; i < 5000; ++i) counting.add(gameOf("A" + std::to_string(i), "B", "1-0", 0, 0));
  EXPECT_THROW(counting.finish(), std::bad_alloc);
}

// A run ended during intake drops the thread with games still to count:
// the thread stops, the games it counted are whole players' rows in game
// order, and the table is the caller's alone from then on.
TEST(CountingThreadTest, DroppedWithGamesStillToCount) {
  auto players = createPlayerTable();
  GameAccumulator accumulator(*players);
  constexpr int kGames = 20000;
  {
    CountingThread counting(accumulator);
    for (int i = 0; i < kGames; ++i) counting.add(gameOf("A" + std::to_string(i), "B", "*", 0, 0));
  }
  // Row 1 is A0, row 2 B; then A1, A2, ... as far as the count went.
  const uint32_t rows = players->recordCount();
  ASSERT_LE(rows, uint32_t(kGames + 1));
  for (uint32_t record = 1; record <= rows; ++record) {
    players->go(record);
    std::string expected = record == 2 ? "B" : "A" + std::to_string(record == 1 ? 0 : record - 2);
    expected.resize(25, ' ');
    ASSERT_EQ(players->getText(kPlayer), expected) << record;
  }
  players->append();  // the table is the caller's again
  EXPECT_EQ(players->recordCount(), rows + 1);
}

}  // namespace
}  // namespace kalvoro
