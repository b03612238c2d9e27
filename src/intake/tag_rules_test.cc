/*
 * Lines are run through the tag rules and the games that come out are compared, by hand-written
 * cases and by large generated sets of lines. The sweeps set the streaming table against a slower
 * reference that applies the rules as they are defined to a table of all games. Reading a rating
 * that is too wide prompts on the console, so a fake console with its keys must be in place before
 * such lines are applied. The last two tests call the text removal and the number reader directly.
 */
#include "intake/tag_rules.h"

#include <gtest/gtest.h>

#include "console/run_exit.h"
#include "intake/game_table.h"
#include "support/fake_console.h"
#include "support/tag_rules_as_defined.h"

namespace kalvoro {
namespace {

using namespace std::string_literals;
using testing::FakeConsole;

// One game as the tests compare it. The strings own their bytes, so a Game stays valid after the
// table has moved on to another record.
struct Game {
  std::string white, black, result;
  // The zeros let a case leave the ratings out: {"A", "", ""} expects both to be 0, which is also
  // what a game without rating lines holds.
  int64_t whiteElo = 0, blackElo = 0;
};

// Fills text with blanks up to the width, as the table's text fields are: "1-0" at width 10 gets
// seven blanks. The min keeps the unsigned subtraction from wrapping when text is longer than
// width; such a text comes back whole, not cut.
std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - std::min(width, text.size()), ' ');
}

// The games of a table of all games, in record order.
std::vector<Game> gamesOf(RecordTable& table) {
  std::vector<Game> games;
  // goTop() comes first so that the walk does not depend on which record was current after
  // filling.
  for (table.goTop(); !table.atEnd(); table.skip()) {
    games.push_back({std::string(table.getText(kWhite)), std::string(table.getText(kBlack)),
                     std::string(table.getText(kResult)), table.getNumber(kWhiteElo),
                     table.getNumber(kBlackElo)});
  }
  return games;
}

// The complete games the tag rules give the streaming game table for these
// lines, in file order.
template <typename Lines>
std::vector<Game> gamesRead(const std::string_view first, const Lines& lines) {
  // Declared before the table because the table's callback holds a reference to it and must not
  // outlive it.
  std::vector<Game> games;
  GameTable table([&games](const GameRecord& g) {
    games.push_back({std::string(g.whiteText()), std::string(g.blackText()),
                     std::string(g.resultText()), g.whiteElo, g.blackElo});
  });
  // An empty first means that no line goes ahead of the list, for cases that bring their own White
  // line.
  if (!first.empty()) applyTagRules(table, first);
  for (const auto& line : lines) applyTagRules(table, line);
  // Later lines can still fill the last game, as no White line follows to begin another, so the
  // table has to be told that the input is over before the games are returned.
  table.finish();
  return games;
}

// Expected texts are written without padding and padded here to the field widths of 25, 25 and 10.
// They are not cut, so a case with too long a name must itself give the first 25 bytes.
void expectGames(const std::vector<Game>& games, const std::vector<Game>& expected,
                 const std::string& name) {
  // Stops before the loop could index past the shorter list. It leaves only this function, so the
  // calling test goes on with its next case.
  ASSERT_EQ(games.size(), expected.size()) << name;
  for (size_t i = 0; i < games.size(); ++i) {
    EXPECT_EQ(games[i].white, padded(expected[i].white, 25)) << name << ", game " << i + 1;
    EXPECT_EQ(games[i].black, padded(expected[i].black, 25)) << name << ", game " << i + 1;
    EXPECT_EQ(games[i].result, padded(expected[i].result, 10)) << name << ", game " << i + 1;
    EXPECT_EQ(games[i].whiteElo, expected[i].whiteElo) << name << ", game " << i + 1;
    EXPECT_EQ(games[i].blackElo, expected[i].blackElo) << name << ", game " << i + 1;
  }
}

// The rules put values by the constant indices of GameField, so a table with its fields in another
// order would take names and ratings into the wrong places.
TEST(TagRulesTest, GameTableFieldsMatchTheirIndices) {
  auto table = testing::createGameTable();
  const std::pair<GameField, FieldSpec> fields[] = {
      {kWhite, {"White", FieldType::Character, 25}},
      {kBlack, {"Black", FieldType::Character, 25}},
      {kResult, {"Result", FieldType::Character, 10}},
      {kWhiteElo, {"WhiteElo", FieldType::Numeric, 5}},
      {kBlackElo, {"BlackElo", FieldType::Numeric, 5}},
  };
  for (const auto& [index, expected] : fields) {
    EXPECT_EQ(table->field(index).name, expected.name);
    EXPECT_EQ(table->field(index).type, expected.type);
    EXPECT_EQ(table->field(index).width, expected.width);
  }
  EXPECT_EQ(table->recordCount(), 0u);
  EXPECT_TRUE(table->atEnd());
}

TEST(TagRulesTest, RulesOnLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Game> games;
  };
  // With "123" added in its case the name has 30 bytes, and the field keeps the first 25, which
  // end in "Uvw".
  const std::string name30 = "Abcdefghij Klmnopqrst Uvwxy";  // 27 bytes
  // Each rule works on the whole original line, not on what an earlier rule left. For [White
  // "A"][Black "B"] the White rule drops its opening text and both closing texts, giving A[Black
  // "B, while the Black rule gives [White "AB. With both ratings on one line, BlackElo reads
  // [WhiteElo "2500 2400, which does not start with a number, so it is 0. A real is rounded for
  // the field: 2700.5 becomes 2701.
  const Case cases[] = {
      {"White tag", {"[White \"Smith, Ann\"]"}, {{"Smith, Ann", "", ""}}},
      {"remark after the tag", {"[White \"A\"] {remark}"}, {{"A {remark}", "", ""}}},
      {"indented", {"  [White \"A\"]"}, {{"  A", "", ""}}},
      {"blanks after the bracket", {"[White \"A\"]   "}, {{"A", "", ""}}},
      {"White and Black on one line",
       {"[White \"A\"][Black \"B\"]"},
       {{"A[Black \"B", "[White \"AB", ""}}},
      {"tag in a comment",
       {"1. e4 {see [White \"X\"] here} e5"},
       {{"1. e4 {see X here} e5", "", ""}}},
      {"two blanks before the quote", {"[White  \"X\"]"}, {{"[White  \"X", "", ""}}},
      {"blank before the bracket", {"[White \"X\" ]"}, {{"X\" ]", "", ""}}},
      {"only the opening text", {"[White \""}, {{"", "", ""}}},
      {"escaped quotes kept", {"[White \"Al \\\"Kid\\\" B\"]"}, {{"Al \\\"Kid\\\" B", "", ""}}},
      {"closing text inside the value", {"[White \"A\"]B\"]"}, {{"AB", "", ""}}},
      {"closing text formed by a removal", {"[White \"A\"\"]]"}, {{"A\"]", "", ""}}},
      {"NUL in a value", {"[White \"A\0B\"]"s}, {{"A\0B"s, "", ""}}},
      {"long name cut", {"[White \"" + name30 + "123\"]"}, {{name30.substr(0, 25), "", ""}}},
      {"a game",
       {"[Event \"Open\"]", "[White \"W\"]", "[Black \"B\"]", "[Result \"1/2-1/2\"]",
        "[WhiteElo \"2700\"]", "[BlackElo \"-1234\"]", "", "1. e4 1/2-1/2"},
       {{"W", "B", "1/2-1/2", 2700, -1234}}},
      {"ratings of other forms",
       {"[White \"A\"]", "[WhiteElo \"\"]", "[BlackElo \"?\"]", "[White \"B\"]", "[WhiteElo \"-\"]",
        "[BlackElo \" 2700\"]", "[White \"C\"]", "[WhiteElo \"2700 remark\"]",
        "[BlackElo \"2700.5\"]", "[White \"D\"]", "[WhiteElo \"2700.4\"]", "[BlackElo \"2,700\"]"},
       {{"A", "", "", 0, 0},
        {"B", "", "", 0, 2700},
        {"C", "", "", 2700, 2701},
        {"D", "", "", 2700, 2}}},
      {"both ratings on one line",
       {"[White \"A\"]", "[WhiteElo \"2500\"] [BlackElo \"2400\"]"},
       {{"A", "", "", 2500, 0}}},
      {"other tags change nothing",
       {"[White \"A\"]", "[whiteelo \"2500\"]", "[WhiteTitle \"GM\"]", "[white \"B\"]",
        "[Blacks \"C\"]"},
       {{"A", "", ""}}},
      {"Black before the first White",
       {"[Black \"B\"]", "[BlackElo \"123456\"]", "[White \"A\"]"},
       {{"A", "", ""}}},
      {"Black before its own White",
       {"[White \"A\"]", "[Black \"B\"]", "[Black \"D\"]", "[White \"C\"]", "[Result \"1-0\"]"},
       {{"A", "D", ""}, {"C", "", "1-0"}}},
      {"game without White",
       {"[White \"A\"]", "[Black \"B\"]", "", "[Black \"E\"]", "[Result \"0-1\"]"},
       {{"A", "E", "0-1"}}},
      {"no tags", {"", "1. d4 d5", "[Event \"x\"]"}, {}},
      {"rule after another tag", {"[Round \"1\"] [White \"A\"]"}, {{"[Round \"1 A", "", ""}}},
      {"bracket in a long value",
       {"[White \"Abcdefghij[Klmnopq\"]"},
       {{"Abcdefghij[Klmnopq", "", ""}}},
      {"quote in a long value",
       {"[White \"Abcdefghijklm\"nopq\"]"},
       {{"Abcdefghijklm\"nopq", "", ""}}},
      {"opening and closing text overlap", {"[White \"]"}, {{"]", "", ""}}},
      {"a test text that ends the line", {"x[White "}, {{"x[White ", "", ""}}},
      {"a test text cut short at the end", {"x[White"}, {}},
  };
  for (const Case& c : cases) {
    FakeConsole fake;  // no failure may be raised: no keys, so a prompt would quit
    expectGames(gamesRead("", c.lines), c.games, c.name);
    EXPECT_EQ(fake.shown(), "") << c.name;
  }
}

// Tag lines of every length up to beyond 64 bytes, usual ones and ones that
// only look usual (a "[", a double quote or a closing text inside, a
// different end), with values of letters, digits, signs and points: the
// table of all games and the streaming game table hold what the rules as
// defined give, and raise the same failures.
TEST(TagRulesTest, TagLinesReadAsTheRulesDefineThem) {
  // The first five are the rules' own opening texts. [Event has no rule, [WhiteElo without its
  // blank matches only if the value supplies one, and [White with two blanks matches the test text
  // but not the opening text, which therefore stays in the value.
  const std::string openings[] = {"[White \"",    "[Black \"", "[Result \"", "[WhiteElo \"",
                                  "[BlackElo \"", "[Event \"", "[WhiteElo",  "[White  \""};
  const std::string closings[] = {"\"]", "\"", "]", "\"] ", "\"]\"]", "\"]]"};
  // Bytes and texts a value may hold besides letters and digits.
  const std::string pieces[] = {"[",        "\"",           "]",        " ",       "-",
                                ".",        "\0"s,          "\"]",      "[White ", "[Black \"",
                                "[Result ", "[BlackElo \"", "[Event \""};
  std::vector<std::string> lines;
  // A fixed start gives the same lines in every run, so a failure can be repeated.
  uint32_t random = 12345;
  // With opening and closing added, the lines run from under 12 bytes to over 64, crossing the
  // lengths at which the usual-line path changes its way of checking: 12, 16, 32 and 64.
  for (size_t length = 0; length <= 70; ++length) {
    for (const std::string& opening : openings) {
      for (const std::string& closing : closings) {
        // Variant 0 has letters only, 1 letters with pieces, 2 digits with pieces, and 3 digits
        // only, which gives plain ratings of every length.
        for (int variant = 0; variant < 4; ++variant) {
          std::string value;
          while (value.size() < length) {
            // The unsigned product wraps by definition. The low bits of such a generator repeat
            // after short periods, so the pick is taken from the upper ones.
            random = random * 1103515245u + 12345u;
            // Letters, digits, and with variants 1 and 2 now and then a piece.
            size_t pick = (random >> 16) % 48;
            if (pick < std::size(pieces) && (variant == 1 || variant == 2)) {
              value += pieces[pick];
            } else {
              value += variant >= 2 ? char('0' + pick % 10) : char('a' + pick % 26);
            }
          }
          // A piece may run past the wanted length. Cutting it here keeps the length exact and
          // also leaves pieces broken off at the closing text.
          value.resize(length);
          value.insert(0, opening);
          lines.push_back(value.append(closing));
        }
      }
    }
  }

  // Starts a record, so that Black, Result and rating lines coming before the first generated
  // White line have a game to fill.
  const std::string_view first = "[White \"First\"]";
  auto run = [&](auto readLines) {
    FakeConsole fake;
    // Both rating rules can fail on one line and each prompt takes one key, so two per line are
    // enough. A "d" answers Default and lets the run go on.
    fake.keys() = std::string(lines.size() * 2, 'd');
    std::vector<Game> games = readLines();
    return std::pair{games, fake.shown()};
  };
  auto expected = run([&] {
    auto table = testing::createGameTable();
    testing::applyRulesAsDefined(*table, first);
    for (const std::string& line : lines) testing::applyRulesAsDefined(*table, line);
    return gamesOf(*table);
  });
  auto streamed = run([&] { return gamesRead(first, lines); });
  // Without this check, two empty screens would count as equal failures.
  EXPECT_NE(expected.second, "");  // some ratings were too wide
  EXPECT_EQ(streamed.second, expected.second);
  ASSERT_EQ(streamed.first.size(), expected.first.size());
  for (size_t i = 0; i < expected.first.size(); ++i) {
    const Game& g = streamed.first[i];
    const Game& e = expected.first[i];
    ASSERT_EQ(std::tie(g.white, g.black, g.result, g.whiteElo, g.blackElo),
              std::tie(e.white, e.black, e.result, e.whiteElo, e.blackElo))
        << "game " << i + 1;
  }
}

// A "[", a double quote or a closing text at each place of the value of a
// line that otherwise looks usual, at every length up to beyond 64 bytes:
// the rules as defined decide its value, wherever the mark stands.
TEST(TagRulesTest, AFramingMarkAnywhereInTheValueIsSeen) {
  std::vector<std::string> lines;
  for (size_t length = 0; length <= 70; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (std::string_view mark : {"[", "\"", "\"]"}) {
        std::string value(length, 'v');
        // At the last place only one byte of the two-byte mark fits, so it is shortened and the
        // value keeps its length: for length 5 and place 4 the value is vvvv".
        value.replace(at, std::min(mark.size(), length - at), mark.substr(0, length - at));
        lines.push_back("[Black \"" + value + "\"]");
      }
    }
  }
  FakeConsole fake;
  auto defined = testing::createGameTable();
  testing::applyRulesAsDefined(*defined, "[White \"W\"]");
  std::vector<Game> expected;
  // No line here holds White's test text, so the same record stays current and each line
  // overwrites its Black field. Reading the field after each line gives that line's own result.
  for (const std::string& line : lines) {
    testing::applyRulesAsDefined(*defined, line);
    expected.push_back({"", std::string(defined->getText(kBlack)), "", 0, 0});
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // A new table for each line, so that a value left by the line before cannot hide a missed put.
    std::vector<Game> got = gamesRead("[White \"W\"]", std::vector{lines[i]});
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].black, expected[i].black) << lines[i];
  }
}

TEST(TagRulesTest, RatingTooWideRaisesDataWidthFailure) {
  struct Case {
    std::string line;
    std::string shown;
    Game game;
  };
  const std::string white = "Error DBFNTX/1021  Data width error: WHITEELO (Quit, Default) d";
  const std::string black = "Error DBFNTX/1021  Data width error: BLACKELO (Quit, Default) d";
  // The field is 5 wide and the sign counts, so -12345 is too wide. In the last case WhiteElo
  // reads 123456 [BlackElo "x and fails, while BlackElo reads 1[WhiteElo "23456 x and gets 1. A
  // failed put leaves the rating at 0.
  const Case cases[] = {
      {"[WhiteElo \"123456\"]", white, {"A", "", "", 0, 0}},
      {"[BlackElo \"-12345\"]", black, {"A", "", "", 0, 0}},
      // the rules after the failed one still apply to the line
      {"1[WhiteElo \"23456 [BlackElo \"x\"]", white, {"A", "", "", 0, 1}},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    // Just one key, so a second prompt would find none and quit.
    fake.keys() = "d";
    std::vector<Game> games = gamesRead("[White \"A\"]", std::vector{c.line});
    EXPECT_EQ(fake.shown(), c.shown) << c.line;
    expectGames(games, {c.game}, c.line);
  }

  FakeConsole fake;
  // Answering Quit must leave applyTagRules by an exception. The White line comes first because a
  // rating ahead of any game raises no failure.
  fake.keys() = "q";
  GameTable table([](const GameRecord&) {});
  applyTagRules(table, "[White \"A\"]");
  EXPECT_THROW(applyTagRules(table, "[WhiteElo \"123456\"]"), RunExit);
}

TEST(TagRulesTest, RemoveAll) {
  struct Case {
    std::string text, pattern, result;
  };
  // Texts with NUL bytes are built with the s suffix, which keeps their full size; a plain literal
  // would end at the first NUL.
  const Case cases[] = {
      {"", "\"]", ""},
      {"abc", "x", "abc"},
      {"[White \"A\"]", "[White \"", "A\"]"},
      {"\"\"]]", "\"]", "\"]"},  // the occurrence formed by the removal stays
      {"aabb", "ab", "ab"},
      {"XXX", "XX", "X"},  // left to right, no overlap
      {"abab", "ab", ""},
      {"a\0Xb\0"s, "X", "a\0b\0"s},
  };
  for (const Case& c : cases) EXPECT_EQ(removeAll(c.text, c.pattern), c.result) << c.text;
}

TEST(TagRulesTest, NumberFromText) {
  struct Case {
    std::string text;
    bool isReal;
    double value;
  };
  // A decimal point alone makes a real, even in "5.", and so does a magnitude above the largest
  // int64_t. Reading stops at the first byte that does not fit, so "1.2.3" is 1.2 and "2,700" is
  // 2.
  const Case cases[] = {
      {"2700", false, 2700},
      {"007", false, 7},
      {"123456789", false, 123456789},
      {"1234567890", false, 1234567890},
      {"12345678x", false, 12345678},
      {" \t\r\n2700", false, 2700},
      {"+5", false, 5},
      {"-1234", false, -1234},
      {"2700 remark", false, 2700},
      {"2700\"", false, 2700},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"?", false, 0},
      {"--5", false, 0},
      {"+-5", false, 0},
      {"- 5", false, 0},
      {"1e3", false, 1},
      {"0x10", false, 0},
      {"2,700", false, 2},
      {"2700.5", true, 2700.5},
      {"2700.4", true, 2700.4},
      {"-0.5", true, -0.5},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1.2.3", true, 1.2},
      {"9223372036854775807", false, 9223372036854775807.0},
      {"9223372036854775808", true, 9223372036854775808.0},
      {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
      {"-99999999999999999999", true, -99999999999999999999.0},
      {"0.000000000000000000000000000001", true, 1e-30},
  };
  for (const Case& c : cases) {
    Number n = numberFromText(c.text);
    EXPECT_EQ(n.isReal, c.isReal) << c.text;
    if (c.isReal) {
      // Compared exactly, not nearly: "2700.4" is converted as 27004e-1 in one rounding, which
      // gives the same double as the literal.
      EXPECT_EQ(n.real, c.value) << c.text;
    } else {
      EXPECT_EQ(double(n.integer), c.value) << c.text;
    }
  }
  // As doubles, the largest int64_t and its near neighbours are the same number, so the table
  // above cannot tell them apart. These two compare the integers themselves.
  EXPECT_EQ(numberFromText("9223372036854775807").integer, INT64_MAX);
  EXPECT_EQ(numberFromText("-9223372036854775807").integer, -INT64_MAX);
}

}  // namespace
}  // namespace kalvoro
