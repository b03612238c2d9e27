#include "rating/player_lookup.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "rating/player_aggregation.h"

namespace kalvoro {
namespace {

// What a peek answers against what seek finds, as rows are appended: a
// record peeked is the one seek finds for the key; once seek has taken the
// last row into the order, a peek misses nothing.
TEST(PlayerLookupTest, PeekAgreesWithSeekAsPlayersAreAdded) {
  auto players = createPlayerTable();
  PlayerLookup lookup(*players->seekIndex());
  std::mt19937 random(7);
  std::vector<std::string> keys;
  auto someKey = [&] {
    if (!keys.empty() && random() % 2 == 0) return keys[random() % keys.size()];
    return playerKey("Player " + std::to_string(random() % 5000));
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string key = someKey();
    PlayerLookup::Hint hint = lookup.prepare(key.data());
    lookup.prefetchKey(hint);
    const uint32_t peeked = lookup.peek(key.data(), hint);
    players->seek(key);
    const uint32_t sought = players->found() ? players->recordNumber() : 0;
    ASSERT_EQ(lookup.peek(key.data(), hint), sought) << "round " << round;
    if (peeked != 0) {
      ASSERT_EQ(peeked, sought) << "round " << round;
    }
    if (!players->found()) {
      players->append();
      players->put(kPlayer, key);
      keys.push_back(key);
    }
  }
  EXPECT_GT(keys.size(), 3000u);
}

// A player table whose active order keeps no index of full keys (none at
// all, or a numeric one) is refused by the count: its lookup could not
// answer for it.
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
}

}  // namespace
}  // namespace kalvoro
