#include "store/block_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace kalvoro {
namespace {

// Growing by push_back crosses from heap requests to whole blocks and back
// (shrink_to_fit); the values survive every move.
TEST(BlockAllocatorTest, VectorsGrowAcrossTheBlockSizeAndKeepTheirValues) {
  BlockVector<uint32_t> v;
  const uint32_t n = uint32_t(3 * kBlockAlign / sizeof(uint32_t)) + 5;
  for (uint32_t i = 0; i < n; ++i) v.push_back(i * 7);
  BlockVector<uint32_t> copy = v;
  for (uint32_t i = 0; i < n; i += 4099) ASSERT_EQ(copy[i], i * 7);
  v.resize(10);
  v.shrink_to_fit();
  EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0u), 7u * 45);
  BlockBuffer<uint64_t> buffer(kBlockAlign);  // written before read, as a sort does
  for (size_t i = 0; i < kBlockAlign; ++i) buffer.get()[i] = i;
  EXPECT_EQ(buffer.get()[kBlockAlign - 1], kBlockAlign - 1);
}

}  // namespace
}  // namespace kalvoro
