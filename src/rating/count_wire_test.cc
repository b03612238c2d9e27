#include "rating/count_wire.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kalvoro {
namespace {

CountedPlayers twoPlayers() {
  CountedPlayers counted;
  counted.rowBytes = 5;
  counted.players = 2;
  counted.rows = "AnnaXBertY";
  counted.failures = {{0, kSum, 11}, {3, kGames, 12}};
  return counted;
}

// A count's bytes read back as the count; a count of no player too.
TEST(CountWireTest, ACountReadsBackWhole) {
  for (const CountedPlayers& sent : {twoPlayers(), CountedPlayers{}}) {
    const CountedPlayers back = countedFromBytes(countedBytes(sent));
    EXPECT_EQ(back.rowBytes, sent.rowBytes);
    EXPECT_EQ(back.players, sent.players);
    EXPECT_EQ(back.rows, sent.rows);
    ASSERT_EQ(back.failures.size(), sent.failures.size());
    for (size_t i = 0; i < sent.failures.size(); ++i) {
      EXPECT_EQ(back.failures[i].side, sent.failures[i].side);
      EXPECT_EQ(back.failures[i].field, sent.failures[i].field);
      EXPECT_EQ(back.failures[i].line, sent.failures[i].line);
    }
  }
}

// Bytes cut anywhere, or with a byte more, are refused.
TEST(CountWireTest, BytesCutShortOrLongerAreRefused) {
  const std::string bytes = countedBytes(twoPlayers());
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(countedFromBytes(std::string_view(bytes).substr(0, cut)), std::runtime_error)
        << cut;
  EXPECT_THROW(countedFromBytes(bytes + "x"), std::runtime_error);
}

}  // namespace
}  // namespace kalvoro
