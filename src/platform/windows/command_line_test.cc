#include "platform/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/wide_text.h"

namespace kalvoro {
namespace {

// The command line is the system's one text, unsplit; argv is not used.
TEST(CommandLineTest, IsTheSystemsText) {
  char name[] = "ignored";
  char* argv[] = {name, name, nullptr};
  CommandLine line = readCommandLine(2, argv);
  ASSERT_TRUE(line.text.has_value());
  EXPECT_EQ(*line.text, codePointsFromWide(::GetCommandLineW()));
  EXPECT_NE(line.text->find(U"platform_windows_tests"), std::u32string::npos);
  EXPECT_TRUE(line.arguments.empty());
}

TEST(WideTextTest, ConvertsBothWays) {
  struct Case {
    std::string utf8;
    std::wstring wide;
    std::u32string codePoints;
  };
  const Case cases[] = {
      {"a b.pgn", L"a b.pgn", U"a b.pgn"},
      {"tab\tdel\x7f", L"tab\tdel\x7f", U"tab\tdel\x7f"},
      {"\xc3\xa9\xe2\x96\x91", L"\x00e9\x2591", U"\u00e9\u2591"},  // é ░
      {"\xf0\x9f\x98\x80", L"\xd83d\xde00", U"\U0001F600"},        // a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(codePointsFromWide(c.wide), c.codePoints) << c.utf8;
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.utf8;
  }
  // A byte that is not UTF-8 is the character of its value; a lone
  // surrogate stays itself.
  EXPECT_EQ(wideFromUtf8("\xff"), L"\x00ff");
  EXPECT_EQ(codePointsFromWide(std::wstring(1, wchar_t(0xd800)) + L"x"), U"\xd800x");
}

}  // namespace
}  // namespace kalvoro
