#include "platform/wildcard_match.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvoro {
namespace {

TEST(WildcardMatchTest, StarAndQuestionMarkByCharacter) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.pgn", "games.pgn", true},
      {"*.pgn", "games.pgn.bak", false},
      {"g?mes.pgn", "games.pgn", true},
      {"g?mes.pgn", "gmes.pgn", false},
      {"*", "x", true},
      {"[ab].pgn", "a.pgn", false},
      {"[ab].pgn", "[ab].pgn", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"?\xc3\xb3"
       "dz.pgn",
       "\xc5\x81\xc3\xb3"
       "dz.pgn",
       true},                                   // "?" is one character, not one byte
      {"\xe8\xaa\x9e", "\xe0\xaa\x9e", false},  // three-byte characters differing in the lead
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x81", false},
      {"\xc3\xb3", "\xc2\xb3", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// "?" is one character: a whole UTF-8 sequence of one to four bytes, or one
// byte that does not begin a whole sequence. The count of characters is
// the one number of "?" that matches the name.
TEST(WildcardMatchTest, AQuestionMarkIsOneCharacterOrOneStrayByte) {
  struct Case {
    std::string name;
    size_t characters;
  };
  const Case cases[] = {
      {"a", 1},
      {"\x7f", 1},
      {"\xc3\xb3", 1},          // two bytes
      {"\xe2\x82\xac", 1},      // three
      {"\xf0\x9f\x98\x80", 1},  // four
      {"\xc3", 1},              // a lead byte at the end
      {"\xe2\x82", 2},          // a sequence cut short: each byte alone
      {"\xf0\x9f\x98", 3},
      {"\xc3"
       "A",
       2},  // a lead byte not followed by a continuation byte
      {"\xe2\x82"
       "A",
       3},
      {"\x80", 1},                  // a continuation byte alone
      {"\xf8\x88\x80\x80\x80", 5},  // no sequence begins with 0xF8
      {"\xff", 1},
  };
  for (const Case& c : cases) {
    for (size_t marks = 0; marks <= 6; ++marks) {
      EXPECT_EQ(wildcardMatch(std::string(marks, '?'), c.name), marks == c.characters)
          << testing::PrintToString(c.name) << " with " << marks;
    }
    // The character itself matches itself, a star before or after it too.
    EXPECT_TRUE(wildcardMatch(c.name, c.name));
    EXPECT_TRUE(wildcardMatch("*" + c.name + "**", c.name));
  }
}

}  // namespace
}  // namespace kalvoro
