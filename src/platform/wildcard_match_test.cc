/*
 * Runs wildcardMatch over a table of patterns and names, showing that brackets are plain
 * characters and that the pattern must cover the whole name.
 */
#include "platform/wildcard_match.h"

#include <gtest/gtest.h>

namespace kalvoro {
namespace {

TEST(WildcardMatchTest, StarAndQuestionMarkByCharacter) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // With a*b*c, the name aXXbYY runs out while the c is still unmatched, so the match fails.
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
       true},  // "?" is one character, not one byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace kalvoro
