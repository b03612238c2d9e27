#include "intake/game_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/fake_console.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;

// The streaming game table must read exactly as a record of the table of
// all games after the same lines: the tag rules fill both, and every
// complete game is compared field by field.
TEST(GameTableTest, CompleteGamesReadAsRecordsOfTheTableOfAllGames) {
  const std::vector<std::string> files = {
      "",
      "[Black \"Early\"]\r\n[BlackElo \"1500\"]\r\n",
      "[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"2000\"]\r\n"
      "[White \"C\"]\r\n",
      "[White \"A\"]\r\n[Black \"B\"]\r\n[Black \"B2\"]\r\n[White \"C\"]\r\n[Result \"0-1\"]\r\n",
      "[White \"A\"][Black \"B\"]\r\n[WhiteElo \" 2700.5x\"]\r\n[BlackElo \"-1234\"]\r\n",
      "[White \"" + std::string(30, 'n') + "\"]\r\n[Result \"1/2-1/2 and more\"]\r\n",
      "[White \"A\"]\r\n[WhiteElo \"99999.4\"]\r\n[BlackElo \"-9999.4\"]\r\n[White \"B\"]\r\n"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    FakeConsole fake;
    auto all = createGameTable();
    std::vector<GameRecord> streamed;
    GameTable one([&](const GameRecord& game) { streamed.push_back(game); });
    size_t from = 0;
    for (size_t end; (end = file.find("\r\n", from)) != std::string::npos; from = end + 2) {
      std::string_view line(file.data() + from, end - from);
      applyTagRules(*all, line);
      applyTagRules(one, line);
    }
    one.finish();
    ASSERT_EQ(streamed.size(), all->recordCount());
    size_t i = 0;
    for (all->goTop(); !all->atEnd(); all->skip(), ++i) {
      EXPECT_EQ(streamed[i].whiteText(), all->getText(kWhite));
      EXPECT_EQ(streamed[i].blackText(), all->getText(kBlack));
      EXPECT_EQ(streamed[i].resultText(), all->getText(kResult));
      EXPECT_EQ(streamed[i].whiteElo, all->getNumber(kWhiteElo));
      EXPECT_EQ(streamed[i].blackElo, all->getNumber(kBlackElo));
    }
    EXPECT_FALSE(one.hasGame());
  }
}

// fieldValue against put and get of a width-5 N field, on the limits of the
// width and the rounding of reals.
TEST(GameTableTest, FieldValueIsWhatPutAndGetGive) {
  const std::vector<Number> values = {
      Number::ofInteger(0),
      Number::ofInteger(99999),
      Number::ofInteger(100000),
      Number::ofInteger(-9999),
      Number::ofInteger(-10000),
      Number::ofInteger(std::numeric_limits<int64_t>::min()),
      Number::ofInteger(std::numeric_limits<int64_t>::max()),
      Number::ofReal(2650.5),
      Number::ofReal(2650.49),
      Number::ofReal(-0.4),
      Number::ofReal(-0.5),
      Number::ofReal(99999.4),
      Number::ofReal(99999.5),
      Number::ofReal(-9999.4),
      Number::ofReal(-9999.5),
      Number::ofReal(9999.5),
      Number::ofReal(2650.4999999999995),
      Number::ofReal(1e300),
      Number::ofReal(std::nan("")),
  };
  FakeConsole fake;
  for (const Number& v : values) {
    SCOPED_TRACE(v.isReal ? std::to_string(v.real) : std::to_string(v.integer));
    RecordTable table({{"WhiteElo", FieldType::Numeric, 5}});
    table.append();
    fake.keys() = "d";
    size_t before = fake.shown().size();
    table.put(0, v);
    bool raised = fake.shown().size() != before;
    int64_t value = -1;
    EXPECT_EQ(fieldValue(v, 5, value), !raised);
    if (!raised) {
      EXPECT_EQ(value, table.getNumber(0));
    }
  }
}

// A rating too wide raises the failure with the field's name, and the field
// then reads 0; the rules after it on the same line still apply.
TEST(GameTableTest, RatingTooWideRaisesAndReadsZero) {
  FakeConsole fake;
  fake.keys() = "dd";
  std::vector<GameRecord> games;
  GameTable table([&](const GameRecord& game) { games.push_back(game); });
  table.put(kWhiteElo, Number::ofInteger(123456));  // before any game: nothing
  EXPECT_EQ(fake.shown(), "");
  table.append();
  table.put(kWhiteElo, Number::ofInteger(123456));
  table.put(kBlackElo, Number::ofInteger(-12345));
  table.finish();
  EXPECT_EQ(fake.shown(),
            "Error DBFNTX/1021  Data width error: WHITEELO (Quit, Default) d"
            "Error DBFNTX/1021  Data width error: BLACKELO (Quit, Default) d");
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].whiteElo, 0);
  EXPECT_EQ(games[0].blackElo, 0);
}

}  // namespace
}  // namespace kalvoro
