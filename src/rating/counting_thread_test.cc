#include "rating/counting_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_console.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;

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
  std::vector<std::string> rows(players.recordCount());
  players.evalAll([&] {
    rows[players.recordNumber() - 1] = std::string(players.getText(kPlayer)) + " " +
                                       std::to_string(players.getNumber(kGames)) + " " +
                                       std::to_string(players.getNumber(kSum)) + " " +
                                       std::to_string(players.getNumber(kElo));
  });
  return rows;
}

// Games counted on the thread, over many batches and with overflows, give
// the rows and the failures, in order, of the same games counted directly;
// also when the games end with fewer batches handed over than the thread
// waits for before it wakes, or with the queue full.
TEST(CountingThreadTest, CountsAsTheAccumulatorDoesDirectly) {
  for (int gameCount : {600, 2100, 30000}) {
    SCOPED_TRACE(gameCount);
    std::vector<GameRecord> games;
    for (int i = 0; i < gameCount; ++i) {
      games.push_back(gameOf("P" + std::to_string(i % 997), "Q" + std::to_string(i % 2),
                             i % 7 ? "0-1" : "1/2-1/2", 99999, 1000 + i % 50));
    }
    std::vector<std::string> rows[2];
    std::string shown[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
      FakeConsole fake;
      fake.keys() = std::string(100, 'd');
      auto players = createPlayerTable();
      GameAccumulator accumulator(*players);
      if (threaded) {
        CountingThread counting(accumulator);
        for (const GameRecord& g : games) counting.add(g);
        counting.finish();
      } else {
        for (const GameRecord& g : games) accumulator.countGame(g);
      }
      EXPECT_EQ(fake.shown(), "");
      accumulator.raiseDeferredFailures();
      shown[threaded] = fake.shown();
      rows[threaded] = rowsOf(*players);
    }
    if (gameCount == 30000) {
      EXPECT_NE(shown[0].find("SUM"), std::string::npos);  // the case holds overflows
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(rows[1], rows[0]);
  }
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
