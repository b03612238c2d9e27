/*
 * Checks argument splitting and the choice of the game file through tables of cases, for both
 * forms a CommandLine can take. Inputs are written as UTF-8 bytes and decoded before the call,
 * while expected parameters are code page 437 bytes, so the two sides of a row can differ. One
 * test fills the arguments, one calls the splitter alone, and one sets the text so that splitting
 * and choosing run together.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/cp437.h"

namespace kalvoro {
namespace {

std::u32string u32(std::string_view utf8) { return decodeUtf8(utf8); }

TEST(CommandLineTest, GameFileParameterOfSplitArguments) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    std::optional<std::string> parameter;
  };
  // An empty argument is a parameter, the empty name, and so differs from nullopt. The two UTF-8
  // bytes C3 BC become the single byte 81, and a character the page lacks becomes a question mark.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"//x"}, std::nullopt},
      {{"//x", "a.pgn", "b.pgn"}, "a.pgn"},
      {{"a.pgn", "//x"}, "a.pgn"},
      {{""}, ""},
      {{"my games.pgn"}, "my games.pgn"},
      {{"/x.pgn"}, "/x.pgn"},
      {{"M\xC3\xBCller.pgn"}, "M\x81ller.pgn"},
      {{"tab\tname.pgn"}, "tab\tname.pgn"},
      {{"\xE2\x98\xBA.pgn"}, "?.pgn"},  // a display glyph is not a character of the page
      {{"\xC4\x81.pgn"}, "?.pgn"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    for (const char* a : c.args) line.arguments.push_back(u32(a));
    // An empty argument list has no first element to print, hence the test before args[0].
    EXPECT_EQ(gameFileParameter(line), c.parameter) << (c.args.empty() ? "" : c.args[0]);
  }
}

// A command line given as one text, as Windows gives it.
TEST(CommandLineTest, SplitsAWholeCommandLine) {
  struct Case {
    std::string_view text;
    std::vector<std::string> args;  // after the program's name
  };
  // Quotes may open and close inside an argument: in a"b c"d the blank is kept and the pieces join
  // to ab cd. Since a backslash does not escape, the quote after one still toggles quoting.
  const Case cases[] = {
      {"kalvoro", {}},
      {"kalvoro a.pgn", {"a.pgn"}},
      {"kalvoro   a.pgn \t b.pgn  ", {"a.pgn", "b.pgn"}},
      {"kalvoro \"my games.pgn\"", {"my games.pgn"}},
      {"kalvoro \"\"", {""}},
      {"kalvoro \"\" \"\"", {"", ""}},
      {"kalvoro a\"b c\"d", {"ab cd"}},
      {"kalvoro ab\"\"cd", {"abcd"}},
      {"kalvoro \"a\\\" b", {"a\\", "b"}},  // a backslash is ordinary
      {"kalvoro C:\\games\\a.pgn", {"C:\\games\\a.pgn"}},
      {"kalvoro a\\\\\"b c\"", {"a\\\\b c"}},
      {"kalvoro \"unclosed name", {"unclosed name"}},
      {"kalvoro a\rb\nc", {"a", "b", "c"}},
      {"\"C:\\Program Files\\kalvoro.exe\" //x games.pgn", {"//x", "games.pgn"}},
      {"kalvoro\t\"tab\tinside\"", {"tab\tinside"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u32string> expected;
    for (const std::string& a : c.args) expected.push_back(u32(a));
    EXPECT_EQ(splitCommandLine(u32(c.text)), expected) << c.text;
  }
}

TEST(CommandLineTest, GameFileParameterOfAWholeCommandLine) {
  struct Case {
    std::string_view text;
    std::optional<std::string> parameter;
  };
  const Case cases[] = {
      {"kalvoro", std::nullopt},
      {"kalvoro //x", std::nullopt},
      {"kalvoro //x \"my games.pgn\" b.pgn", "my games.pgn"},
      {"kalvoro \"\"", ""},
      {"kalvoro /x", "/x"},
      {"kalvoro \xE2\x82\xAC.pgn", "?.pgn"},  // the euro sign is not in the page
      {"kalvoro \xC3\xA9t\xC3\xA9.pgn", "\x82t\x82.pgn"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    // With text set, gameFileParameter splits it and does not look at arguments, which stay empty
    // here.
    line.text = u32(c.text);
    EXPECT_EQ(gameFileParameter(line), c.parameter) << c.text;
  }
}

}  // namespace
}  // namespace kalvoro
