#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalvoro {
namespace {

TEST(CommandLineTest, GameFileParameter) {
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> parameter;
  };
  const Case cases[] = {
      {{"kalvoro"}, std::nullopt},
      {{"kalvoro", "//x"}, std::nullopt},
      {{"kalvoro", "//x", "a.pgn", "b.pgn"}, "a.pgn"},
      {{"kalvoro", "a.pgn", "//x"}, "a.pgn"},
      {{"kalvoro", ""}, ""},
      {{"kalvoro", "my games.pgn"}, "my games.pgn"},
      {{"kalvoro", "/x.pgn"}, "/x.pgn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gameFileParameter(int(c.args.size()), c.args.data()), c.parameter);
  }
}

}  // namespace
}  // namespace kalvoro
