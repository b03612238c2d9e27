#include "rating/player_aggregation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_exit.h"
#include "console/run_failure.h"
#include "intake/game_table.h"
#include "intake/tag_rules.h"
#include "rating/game_count.h"
#include "support/fake_console.h"
#include "support/reference_pass.h"
#include "support/tag_rules_as_defined.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;

struct Game {
  std::string white, black, result;
  int64_t whiteElo, blackElo;  // -1: no tag
};

struct Row {
  std::string player;
  int64_t games, sum, elo, kalv, diff;
  // Comparing all fields lets a single EXPECT_EQ check a whole vector of rows, order included.
  bool operator==(const Row&) const = default;
};

// Used by the test framework to print a mismatch; the brackets make leading blanks and an empty
// name visible.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "[" << r.player << "] " << r.games << " " << r.sum << " " << r.elo << " " << r.kalv
            << " " << r.diff;
}

// Runs the three steps on the games and returns the rows in row order: by
// the pass over a table of all games, or streamed, each game counted by the
// accumulator as it completes and the failures kept raised afterwards.
std::vector<Row> aggregate(const std::vector<Game>& list, bool streamed = false) {
  std::unique_ptr<RecordTable> players = createPlayerTable();
  if (streamed) {
    GameAccumulator accumulator(*players);
    GameTable game([&](const GameRecord& complete) { accumulator.countGame(complete); });
    for (const Game& g : list) {
      game.append();
      game.put<kWhite>(g.white);
      game.put<kBlack>(g.black);
      game.put<kResult>(g.result);
      if (g.whiteElo >= 0) game.put<kWhiteElo>(Number::ofInteger(g.whiteElo));
      if (g.blackElo >= 0) game.put<kBlackElo>(Number::ofInteger(g.blackElo));
    }
    game.finish();
    CountedGames counted{nullptr, accumulator.finish()};
    counted.players = std::move(players);
    raiseCountFailures(counted);
    players = std::move(counted.players);
  } else {
    std::unique_ptr<RecordTable> games = testing::createGameTable();
    for (const Game& g : list) {
      games->append();
      games->put(kWhite, g.white);
      games->put(kBlack, g.black);
      games->put(kResult, g.result);
      if (g.whiteElo >= 0) games->put(kWhiteElo, g.whiteElo);
      if (g.blackElo >= 0) games->put(kBlackElo, g.blackElo);
    }
    testing::referenceCount(*games, *players);
  }
  computeAchievedRatings(*players);
  std::vector<Row> rows(players->recordCount());
  players->evalAll([&] {
    std::string name(players->getText(kPlayer));
    name.erase(name.find_last_not_of(' ') + 1);
    rows[players->recordNumber() - 1] = {name,
                                         players->getNumber(kGames),
                                         players->getNumber(kSum),
                                         players->getNumber(kElo),
                                         players->getNumber(kKalv),
                                         players->getNumber(kDiff)};
  });
  return rows;
}

TEST(PlayerAggregationTest, Cases) {
  struct Case {
    const char* what;
    std::vector<Game> games;
    // In order of first appearance, White before Black. Spelling and Elo stay those of a player's
    // first game: Anna keeps 2000 although later games state 2010 and 2020.
    std::vector<Row> rows;
  };
  // In the worked example Anna gets 1800 + 400 for beating Bruno and 2100 + 400 for beating Carla,
  // and the "*" game adds only to Games: 4700 / 3 rounds to 1567, and 1567 - 2000 is -433. In the
  // rounding case 5301 / 2 = 2650.5 becomes 2651 and -25 / 2 = -12.5 becomes -13. A tab after
  // "1-0" is not trimmed, so that result matches no rule.
  const Case cases[] = {
      {"worked example",
       {{"Anna", "Bruno", "1-0", 2000, 1800},
        {"bruno", "Carla", "1/2-1/2", 1850, 2100},
        {"Carla", "ANNA", "0-1", 2100, 2010},
        {"Dario", "Anna", "*", 1900, 2020}},
       {{"Anna", 3, 4700, 2000, 1567, -433},
        {"Bruno", 2, 3700, 1800, 1850, 50},
        {"Carla", 2, 3460, 2100, 1730, -370},
        {"Dario", 1, 0, 1900, 0, -1900}}},
      {"no Black tag: a player of 25 blanks",
       {{"Anna", "", "0-1", 2000, -1}},
       {{"Anna", 1, -400, 2000, -400, -2400}, {"", 1, 2400, 0, 2400, 2400}}},
      {"no WhiteElo: Black's contribution from 0",
       {{"A", "B", "1-0", -1, 1500}, {"A", "B", "1/2-1/2", -1, 1500}, {"A", "B", "0-1", -1, 1500}},
       {{"A", 3, 1500 * 3, 0, 1500, 1500}, {"B", 3, 0, 1500, 0, -1500}}},
      {"other results count as games and add nothing",
       {{"A", "B", "1-0", 1000, 1000},
        {"A", "B", "*", 1000, 1000},
        {"A", "B", "1/2", 1000, 1000},
        {"A", "B", "", 1000, 1000},
        {"A", "B", "1-0\t", 1000, 1000},
        {"A", "B", "1-O", 1000, 1000}},
       {{"A", 6, 1400, 1000, 233, -767}, {"B", 6, 600, 1000, 100, -900}}},
      {"leading blanks, tabs and line breaks of a result are ignored",
       {{"A", "B", " \t\r\n1-0  ", 1000, 1000}},
       {{"A", 1, 1400, 1000, 1400, 400}, {"B", 1, 600, 1000, 600, -400}}},
      {"the same player as White and Black",
       {{"Self", "SELF", "1-0", 2000, 1800}},
       {{"Self", 2, 1800 + 400 + 2000 - 400, 2000, 1900, -100}}},
      {"lost every game against unrated opponents",
       {{"A", "B", "0-1", 1200, 0}, {"C", "A", "1-0", 0, 1300}},
       {{"A", 2, -800, 1200, -400, -1600},
        {"B", 1, 1600, 0, 1600, 1600},
        {"C", 1, 1700, 0, 1700, 1700}}},
      {"rounding half away from zero",
       {{"P", "x", "1/2-1/2", 0, 2650},
        {"P", "y", "1/2-1/2", 0, 2651},
        {"N", "z", "0-1", 0, 375},
        {"N", "w", "1/2-1/2", 0, 0}},
       {{"P", 2, 5301, 0, 2651, 2651},
        {"x", 1, 0, 2650, 0, -2650},
        {"y", 1, 0, 2651, 0, -2651},
        {"N", 2, -25, 0, -13, -13},
        {"z", 1, 400, 375, 400, 25},
        {"w", 1, 0, 0, 0, 0}}},
      {"only the first 25 bytes count; only A-Z fold",
       {{"Abcdefghijklmnopqrstuvwxyz1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ2", "1/2-1/2", 1, 2},
        {"\xc9lan", "\xe9lan", "1/2-1/2", 3, 4},
        {" Li", "Li", "1/2-1/2", 5, 6}},
       {{"Abcdefghijklmnopqrstuvwxy", 2, 3, 1, 2, 1},
        {"\xc9lan", 1, 4, 3, 4, 1},
        {"\xe9lan", 1, 3, 4, 3, -1},
        {" Li", 1, 6, 5, 6, 1},
        {"Li", 1, 5, 6, 5, -1}}},
  };
  for (const Case& c : cases) {
    for (bool streamed : {false, true}) {
      FakeConsole fake;
      EXPECT_EQ(aggregate(c.games, streamed), c.rows) << c.what << (streamed ? ", streamed" : "");
      // None of these cases may overflow a field, so no prompt may appear.
      EXPECT_EQ(fake.shown(), "") << c.what;
    }
  }
}

// The key lowercases A-Z and nothing else, whatever the bytes beside:
// every byte value in every place, next to bytes at the edges of the range
// and with the top bit set.
TEST(PlayerAggregationTest, PlayerKeyLowercasesOnlyAToZ) {
  for (int value = 0; value < 256; ++value) {
    // 0x40 and 0x5b lie just outside A-Z, and 0xc1 is 'A' with the top bit set.
    for (int other : {0x00, 0x40, int('A'), int('Z'), 0x5b, 0x7f, 0x80, 0xc1, 0xff}) {
      for (int phase = 0; phase < 2; ++phase) {
        std::string name(25, char(other));
        // Phase 0 fills the even places and phase 1 the odd ones, so together they put the value
        // in each of the 25 places.
        for (size_t i = size_t(phase); i < name.size(); i += 2) name[i] = char(value);
        std::string expected = name;
        for (char& c : expected) {
          if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        ASSERT_EQ(playerKey(name), expected) << value << " " << other << " " << phase;
      }
    }
  }
  // A short name is padded with blanks to the full 25 bytes.
  EXPECT_EQ(playerKey("McDONALD"), "mcdonald                 ");
}

TEST(PlayerAggregationTest, FieldsThatOverflowRaiseTheirFailure) {
  struct Case {
    const char* what;
    std::vector<Game> games;
    std::string shown;
    Row first;
  };
  // Lucky's Kalv is 99999 + 400 = 100399, six digits in a field of five, so it reads 0 and Diff is
  // 0 - 1000, which fits. Giant's Diff, 600 - 99999 = -99399, needs a sixth place for its sign.
  // Kalv is computed for all rows before any Diff, hence the order of the prompts. Strong's Diff
  // of -11000 fails likewise, while Weak's 11000 fits.
  const Case cases[] = {
      {"Kalv, then the opponent's Diff",
       {{"Lucky", "Giant", "1-0", 1000, 99999}},
       "Error DBFNTX/1021  Data width error: KALV (Quit, Default) d"
       "Error DBFNTX/1021  Data width error: DIFF (Quit, Default) d",
       {"Lucky", 1, 100399, 1000, 0, -1000}},
      {"Diff",
       {{"Strong", "Weak", "1/2-1/2", 12000, 1000}},
       "Error DBFNTX/1021  Data width error: DIFF (Quit, Default) d",
       {"Strong", 1, 1000, 12000, 1000, 0}},
  };
  for (const Case& c : cases) {
    for (bool streamed : {false, true}) {
      FakeConsole fake;
      fake.keys() = "dd";
      std::vector<Row> rows = aggregate(c.games, streamed);
      EXPECT_EQ(fake.shown(), c.shown) << c.what;
      EXPECT_EQ(rows.at(0), c.first) << c.what;
    }
  }
}

// The ratings of many players, computed in parts side by side, against
// one pass in record order as the rules read (go to each record, look at
// the keyboard every 4096 visits, put the field): the same bytes in every
// record and the same prompts in the same order, with a Kalv or a Diff
// that does not fit, and a Games of 0, at the parts' first and last
// records and between. Alt+C typed ahead ends both at the same visit.
TEST(PlayerAggregationTest, RatingsMadeInPartsAreThoseOfOnePassInRecordOrder) {
  constexpr uint32_t kPlayers = 70000;
  auto tableOf = [] {
    std::unique_ptr<RecordTable> players = createPlayerTable();
    for (uint32_t i = 1; i <= kPlayers; ++i) {
      players->append();
      players->put(kPlayer, "P" + std::to_string(i));
      players->put(kGames, int64_t(1 + i % 9));
      players->put(kSum, int64_t((1 + i % 9) * (1000 + i % 1700)));
      players->put(kElo, int64_t(i % 2300));
    }
    // Kalv too wide (K), Diff too wide (D), Games 0 (Z): two before the
    // first look at the keyboard, then near where the parts meet.
    for (auto [at, kind] : {std::pair{5u, 'K'},
                            {100u, 'K'},
                            {17499u, 'D'},
                            {17500u, 'K'},
                            {17501u, 'Z'},
                            {35000u, 'Z'},
                            {52501u, 'D'},
                            {69999u, 'K'},
                            {70000u, 'D'}}) {
      players->go(at);
      if (kind == 'K') players->put(kSum, int64_t(999999)), players->put(kGames, int64_t(1));
      if (kind == 'D') players->put(kElo, int64_t(99999));
      if (kind == 'Z') players->put(kGames, int64_t(0));
    }
    return players;
  };
  auto onePass = [](RecordTable& players) {
    KALVORO_TRACE("computeAchievedRatings");
    uint32_t visited = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t record = 1; record <= players.recordCount(); ++record) {
        players.go(record);
        if (++visited % 4096 == 0) pollKeyboard();
        if (pass == 0) {
          players.put(kKalv,
                      divide(double(players.getNumber(kSum)), double(players.getNumber(kGames))));
        } else {
          players.put(kDiff, players.getNumber(kKalv) - players.getNumber(kElo));
        }
      }
      players.go(0);
    }
  };
  struct Seen {
    std::string shown;
    std::vector<std::string> records;
    int status = -1;
  };
  auto seen = [&](const std::string& keys, bool inParts) {
    FakeConsole fake;
    fake.keys() = keys;
    std::unique_ptr<RecordTable> players = tableOf();
    Seen s;
    try {
      if (inParts) {
        computeAchievedRatings(*players);
      } else {
        onePass(*players);
      }
    } catch (const RunExit& exit) {
      s.status = exit.status;
    }
    s.shown = fake.shown();
    for (uint32_t record = 1; record <= kPlayers; ++record)
      s.records.emplace_back(players->recordBytes(record));
    return s;
  };
  for (const std::string keys : {"ddddddddddd",
                                 "dd\x1b"
                                 "c"}) {
    const Seen parts = seen(keys, true);
    const Seen one = seen(keys, false);
    EXPECT_EQ(parts.shown, one.shown) << keys;
    EXPECT_EQ(parts.status, one.status) << keys;

    if (keys.size() > 4) {
      EXPECT_EQ(parts.records, one.records);
      EXPECT_NE(parts.shown.find("KALV"), std::string::npos) << parts.shown;
      EXPECT_NE(parts.shown.find("DIFF"), std::string::npos) << parts.shown;
    } else {
      EXPECT_EQ(parts.shown,
                "Error DBFNTX/1021  Data width error: KALV (Quit, Default) d"
                "Error DBFNTX/1021  Data width error: KALV (Quit, Default) d");
      EXPECT_EQ(parts.status, 0);
    }
  }
}

TEST(PlayerAggregationTest, GamesOverflowOnTheLastGameGivesKalvZeroWithoutPrompt) {
  // Games holds five digits: 99999 fits, 100000 does not. The larger Sum, 240000000, stays within
  // its nine digits, so only Games fails.
  std::vector<Game> games(100000, Game{"Busy", "Other", "1-0", 2000, 2000});
  // Both rows overflow on their 100000th game; Games then reads 0 and the
  // division by it gives 0 without a prompt.
  std::vector<Row> expected = {{"Busy", 0, 100000 * 2400, 2000, 0, -2000},
                               {"Other", 0, 100000 * 1600, 2000, 0, -2000}};
  for (bool streamed : {false, true}) {
    FakeConsole fake;
    fake.keys() = "dd";
    EXPECT_EQ(aggregate(games, streamed), expected);
    EXPECT_EQ(fake.shown(),
              "Error DBFNTX/1021  Data width error: GAMES (Quit, Default) d"
              "Error DBFNTX/1021  Data width error: GAMES (Quit, Default) d");
  }
}

// Streamed, a Games or Sum that overflows shows nothing while games are
// counted; the counts go on as after Default, and the failures come in game
// order when raised, with the call chain of the pass over all games.
TEST(PlayerAggregationTest, StreamedOverflowsWaitAndComeInGameOrder) {
  FakeConsole fake;
  fake.keys() = "dq";
  std::unique_ptr<RecordTable> players = createPlayerTable();
  GameAccumulator accumulator(*players);
  GameRecord game{};
  auto count = [&](std::string_view white, std::string_view black, std::string_view result,
                   int64_t whiteElo, int64_t blackElo) {
    std::string w(white), b(black), r(result);
    w.resize(25, ' ');
    b.resize(25, ' ');
    r.resize(10, ' ');
    std::copy(w.begin(), w.end(), game.white);
    std::copy(b.begin(), b.end(), game.black);
    std::copy(r.begin(), r.end(), game.result);
    game.whiteElo = whiteElo;
    game.blackElo = blackElo;
    accumulator.countGame(game);
  };
  for (int i = 0; i < 9961; ++i) count("Rich", "Poor", "1-0", 0, 99999);  // Sum overflows last
  for (int i = 0; i < 90039; ++i) count("Busy", "Poor", "*", 0, 0);       // Poor's Games too
  EXPECT_EQ(fake.shown(), "");

  CountedGames counted{nullptr, accumulator.finish()};
  counted.players = std::move(players);
  EXPECT_THROW(raiseCountFailures(counted), RunExit);
  players = std::move(counted.players);
  EXPECT_EQ(fake.shown(),
            "Error DBFNTX/1021  Data width error: SUM (Quit, Default) d"
            "Error DBFNTX/1021  Data width error: GAMES (Quit, Default) q");
  const std::string err = fake.errors();
  EXPECT_EQ(err.substr(0, 74),
            "\r\nError DBFNTX/1021  Data width error: GAMES\r\nCalled from accumulateGames(")
      << err;
  // Every game was counted before the first failure was raised, each
  // overflowed field going on from its marker as after Default.
  players->seek(playerKey("Rich"));
  EXPECT_EQ(players->getNumber(kSum), 0);
  EXPECT_EQ(players->getNumber(kGames), 9961);
  players->seek(playerKey("Poor"));
  EXPECT_EQ(players->getNumber(kGames), 0);
}

}  // namespace
}  // namespace kalvoro
