#include "rating/player_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "rating/player_aggregation.h"

namespace kalvoro {
namespace {

struct TestSide {
  char key[25];
  int number;  // the order it was pushed in
};

// Counts as the player count does: a side without a record is sought, and
// appended when its player is new; each record the lookup gives must be the
// one seek finds, and the sides must come back in the order pushed.
struct CheckingCount {
  RecordTable& players;
  int next = 0;  // the number of the side expected next
  int fetched = 0;
  int known = 0;  // sides that came with their record
  const void* dataOf(uint32_t record) {
    ++fetched;
    EXPECT_GE(record, 1u);
    EXPECT_LE(record, players.recordCount());
    return players.recordBytes(record).data();
  }
  void count(const TestSide& side, uint32_t record) {
    ASSERT_EQ(side.number, next) << "the sides out of order";
    ++next;
    const std::string key(side.key, 25);
    players.seek(key);
    if (record != 0) {
      ++known;
      ASSERT_TRUE(players.found()) << side.number;
      ASSERT_EQ(record, players.recordNumber()) << side.number;
    }
    if (!players.found()) {
      players.append();
      players.put(kPlayer, key);
    }
  }
};

// Sides of players old and new pushed through the lookup, some of them
// several times within its reach: each comes back once, in order, with the
// record seek finds for it or none; most with theirs (the lookup is worth
// it), and the last ones only at drain.
TEST(PlayerLookupTest, SidesComeBackInOrderWithTheirRecords) {
  for (int sides : {0, 1, 5, int(PlayerLookup<TestSide>::kAhead), 20000}) {
    SCOPED_TRACE(sides);
    auto players = createPlayerTable();
    PlayerLookup<TestSide> lookup(*players->seekIndex());
    CheckingCount count{*players};
    std::mt19937 random(7);
    std::vector<std::string> keys;
    for (int number = 0; number < sides; ++number) {
      std::string key = !keys.empty() && random() % 2 == 0
                            ? keys[random() % keys.size()]
                            : playerKey("Player " + std::to_string(random() % 5000));
      keys.push_back(key);
      lookup.push(
          [&](TestSide& side) {
            key.copy(side.key, 25);
            side.number = number;
          },
          count);
      ASSERT_EQ(count.next, std::max(0, number + 1 - int(PlayerLookup<TestSide>::kAhead)));
    }
    lookup.drain(count);
    EXPECT_EQ(count.next, sides);
    if (sides == 20000) {
      EXPECT_GT(count.known, sides / 2);
      EXPECT_EQ(count.fetched, count.known);
    }
  }
}

// A player table whose active order keeps no index of full keys (none at
// all, or a numeric one) is refused by the count: its lookup could not
// answer for it. So is one that holds a row already, which the count has
// no tally of.
TEST(PlayerLookupTest, AnOrderWithoutAnIndexIsRefused) {
  for (bool numericOrder : {false, true}) {
    RecordTable table({{"Player", FieldType::Character, 25},
                       {"Games", FieldType::Numeric, 5},
                       {"Sum", FieldType::Numeric, 9},
                       {"Elo", FieldType::Numeric, 5},
                       {"Kalv", FieldType::Numeric, 5},
                       {"Diff", FieldType::Numeric, 5}});
    if (numericOrder) {
      table.createOrder(
          "by Elo",
          [](const RecordView& t, OrderKey& key) {
            key.numeric = true;
            key.number = t.getNumber(kElo);
          },
          Direction::Ascending);
    }
    EXPECT_THROW(GameAccumulator{table}, std::invalid_argument) << numericOrder;
  }
  auto players = createPlayerTable();
  players->append();
  EXPECT_THROW(GameAccumulator{*players}, std::invalid_argument);
}

}  // namespace
}  // namespace kalvoro
