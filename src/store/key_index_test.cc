#include "store/key_index.h"

#include <gtest/gtest.h>

#include <string>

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
// must give its first (lowest) record, across many growths of the index.
TEST(KeyIndexTest, FindsTheLowestRecordOfEachKey) {
  for (size_t width : {size_t{4}, size_t{25}, size_t{256}}) {
    KeyIndex index(width);
    EXPECT_FALSE(index.built());
    EXPECT_EQ(index.find(keyOf(1, width).data()), 0u);
    for (uint32_t record = 1; record <= 5000; ++record) {
      index.insert(keyOf((record - 1) % 3000, width).data(), record);
    }
    EXPECT_TRUE(index.built());
    for (uint32_t k = 0; k < 3000; ++k) {
      ASSERT_EQ(index.find(keyOf(k, width).data()), k + 1) << "width " << width << " key " << k;
    }
    EXPECT_EQ(index.find(keyOf(3000, width).data()), 0u);
    EXPECT_EQ(index.find(std::string(width, ' ').data()), 0u);
  }
}

TEST(KeyIndexTest, EmptyKeysAreAllEqual) {
  KeyIndex index(0);
  index.reserve(10);
  EXPECT_EQ(index.find(""), 0u);
  for (uint32_t record = 1; record <= 100; ++record) index.insert("", record);
  EXPECT_EQ(index.find(""), 1u);
}

}  // namespace
}  // namespace kalvoro
