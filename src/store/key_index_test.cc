#include "store/key_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace kalvoro {
namespace {

// Key number k in a given width: distinct for distinct k (when the width
// allows), and alike in their leading bytes, as padded names are.
std::string keyOf(uint32_t k, size_t width) {
  std::string key(width, ' ');
  std::string digits = std::to_string(k);
  for (size_t i = 0; i < digits.size() && i < width; ++i)
    key[width - 1 - i] = digits[digits.size() - 1 - i];
  return key;
}

// Records 1..5000 hold keys 0..2999 and then keys 0..1999 again: every key
// must give its first (lowest) record, across many growths of the index (past
// a huge page's worth of slots for the last).
TEST(KeyIndexTest, FindsTheLowestRecordOfEachKey) {
  struct Case {
    size_t width;
    uint32_t records;
    uint32_t distinct;
  };
  for (Case c : {Case{4, 5000, 3000}, Case{25, 5000, 3000}, Case{256, 5000, 3000},
                 Case{25, 400000, 300000}}) {
    FixedBlocks keys(c.width);
    KeyIndex index(keys);
    EXPECT_FALSE(index.built());
    EXPECT_EQ(index.find(keyOf(1, c.width).data()), 0u);
    for (uint32_t record = 1; record <= c.records; ++record) {
      std::string key = keyOf((record - 1) % c.distinct, c.width);
      std::memcpy(keys.pushBack(), key.data(), c.width);
      index.insert(record);
    }
    EXPECT_TRUE(index.built());
    for (uint32_t k = 0; k < c.distinct; ++k) {
      std::string key = keyOf(k, c.width);
      uint64_t hash = index.hash(key.data());
      index.prefetchHashed(hash);
      index.prefetchKey(hash);
      ASSERT_EQ(index.find(key.data(), hash), k + 1) << "width " << c.width << " key " << k;
    }
    EXPECT_EQ(index.find(keyOf(c.distinct, c.width).data()), 0u);
    EXPECT_EQ(index.find(std::string(c.width, ' ').data()), 0u);
  }
}

// Two keys with the same hash bits in their slots and the same first slot
// (found by a search: a birthday match on 38 bits) are told apart by the
// stored key, whichever is sought and whichever came first.
TEST(KeyIndexTest, EqualHashBitsAreSettledByTheStoredKey) {
  FixedBlocks probe(8);
  KeyIndex hasher(probe);
  std::unordered_map<uint64_t, uint32_t> seen;
  std::string a, b;
  for (uint32_t k = 0; a.empty(); ++k) {
    std::string key = keyOf(k, 8);
    uint64_t h = hasher.hash(key.data());
    auto [it, fresh] = seen.emplace((h >> 32) << 6 | (h & 63), k);
    if (!fresh) {
      a = keyOf(it->second, 8);
      b = key;
    }
  }
  for (bool aFirst : {true, false}) {
    FixedBlocks keys(8);
    KeyIndex index(keys);
    index.reserve(10);  // 64 slots: both keys start at the same one
    for (const std::string& key : {aFirst ? a : b, aFirst ? b : a}) {
      std::memcpy(keys.pushBack(), key.data(), 8);
      index.insert(uint32_t(keys.size()));
    }
    EXPECT_EQ(index.find(a.data()), aFirst ? 1u : 2u);
    EXPECT_EQ(index.find(b.data()), aFirst ? 2u : 1u);
    EXPECT_EQ(index.find(keyOf(0, 8).data()) != 0, a == keyOf(0, 8) || b == keyOf(0, 8));
  }
}

TEST(KeyIndexTest, EmptyKeysAreAllEqual) {
  FixedBlocks keys(0);
  KeyIndex index(keys);
  index.reserve(10);
  EXPECT_EQ(index.find(""), 0u);
  for (uint32_t record = 1; record <= 100; ++record) {
    keys.pushBack();
    index.insert(record);
  }
  EXPECT_EQ(index.find(""), 1u);
}

}  // namespace
}  // namespace kalvoro
