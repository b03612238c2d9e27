#include "intake/game_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "intake/tag_rules.h"
#include "support/fake_console.h"
#include "support/tag_rules_as_defined.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;

// The streaming game table, filled by the tag rules, must read exactly as a
// record of the table of all games filled by the rules as defined: every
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
    auto all = testing::createGameTable();
    std::vector<GameRecord> streamed;
    GameTable one([&](const GameRecord& game) { streamed.push_back(game); });
    size_t from = 0;
    for (size_t end; (end = file.find("\r\n", from)) != std::string::npos; from = end + 2) {
      std::string_view line(file.data() + from, end - from);
      testing::applyRulesAsDefined(*all, line);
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

// A rating too wide raises the failure with the field's name, and the field
// then reads 0; the rules after it on the same line still apply.
TEST(GameTableTest, RatingTooWideRaisesAndReadsZero) {
  FakeConsole fake;
  fake.keys() = "dd";
  std::vector<GameRecord> games;
  GameTable table([&](const GameRecord& game) { games.push_back(game); });
  table.put<kWhiteElo>(Number::ofInteger(123456));  // before any game: nothing
  EXPECT_EQ(fake.shown(), "");
  table.append();
  table.put<kWhiteElo>(Number::ofInteger(123456));
  table.put<kBlackElo>(Number::ofInteger(-12345));
  table.finish();
  EXPECT_EQ(fake.shown(),
            "Error DBFNTX/1021  Data width error: WHITEELO (Quit, Default) d"
            "Error DBFNTX/1021  Data width error: BLACKELO (Quit, Default) d");
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].whiteElo, 0);
  EXPECT_EQ(games[0].blackElo, 0);
}

// Each put goes to its own field and nowhere else, and a put before the
// first game changes nothing.
TEST(GameTableTest, EachPutFillsItsOwnFieldOnly) {
  FakeConsole fake;  // no failure may be raised: no keys, so a prompt would quit
  std::vector<GameRecord> games;
  GameTable table([&](const GameRecord& game) { games.push_back(game); });
  EXPECT_FALSE(table.hasGame());
  table.put<kWhite>("early");
  table.put<kBlack>("early");
  table.put<kResult>("early");
  table.put<kWhiteElo>(Number::ofInteger(7));
  table.put<kBlackElo>(Number::ofInteger(7));
  table.append();
  EXPECT_TRUE(table.hasGame());
  table.put<kWhite>("W");
  table.put<kBlack>("B");
  table.put<kResult>("1-0");
  table.put<kWhiteElo>(Number::ofInteger(2100));
  table.put<kBlackElo>(Number::ofReal(1999.5));
  table.finish();
  EXPECT_FALSE(table.hasGame());
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].whiteText(), "W" + std::string(24, ' '));
  EXPECT_EQ(games[0].blackText(), "B" + std::string(24, ' '));
  EXPECT_EQ(games[0].resultText(), "1-0" + std::string(7, ' '));
  EXPECT_EQ(games[0].whiteElo, 2100);
  EXPECT_EQ(games[0].blackElo, 2000);
  EXPECT_EQ(fake.shown(), "");
}

}  // namespace
}  // namespace kalvoro
