#include "store/fixed_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace kalvoro {

namespace {

// Items written across several blocks read back unchanged, for widths that
// fill a block exactly, leave a remainder, or exceed a block.
TEST(FixedBlocksTest, ItemsKeepTheirBytesAcrossBlocks) {
  for (size_t width : {size_t{1}, size_t{8}, size_t{70}, size_t{256}, size_t{3} << 20}) {
    FixedBlocks blocks(width);
    size_t perBlock = std::max<size_t>(2, (size_t(2) << 20) / width);
    size_t count = 2 * perBlock + 3;
    for (size_t i = 0; i < count; ++i) {
      char* item = blocks.pushBack();
      ASSERT_EQ(item, blocks.at(i));
      std::memset(item, char(i * 7 + 1), width);
    }
    EXPECT_EQ(blocks.size(), count);
    for (size_t i = 0; i < count; ++i) {
      const char* item = blocks.at(i);
      ASSERT_EQ(item[0], char(i * 7 + 1)) << "width " << width << " item " << i;
      ASSERT_EQ(item[width - 1], char(i * 7 + 1)) << "width " << width << " item " << i;
    }
    blocks.clear();
    EXPECT_EQ(blocks.size(), 0u);
    // Cleared, it takes items again from the start.
    for (size_t i = 0; i < perBlock + 1; ++i) std::memset(blocks.pushBack(), char(i + 3), width);
    EXPECT_EQ(blocks.size(), perBlock + 1);
    EXPECT_EQ(blocks.at(perBlock)[width - 1], char(perBlock + 3)) << "width " << width;
    EXPECT_EQ(blocks.at(0)[0], char(3)) << "width " << width;
  }
}

// A table without fields has records of no bytes: they are counted, and
// each has an address that may be read and written for its zero bytes
// (every one may be the same), past the first block's count too.
TEST(FixedBlocksTest, ZeroWidthItemsAreCountedAndEachHasAnAddress) {
  FixedBlocks blocks(0);
  constexpr size_t kCount = 200000;
  for (size_t i = 0; i < kCount; ++i) ASSERT_NE(blocks.pushBack(), nullptr) << i;
  EXPECT_EQ(blocks.size(), kCount);
  for (size_t i : {size_t(0), size_t(1), kCount / 2, kCount - 1}) EXPECT_NE(blocks.at(i), nullptr);
  blocks.clear();
  EXPECT_EQ(blocks.size(), 0u);
}

}  // namespace
}  // namespace kalvoro
