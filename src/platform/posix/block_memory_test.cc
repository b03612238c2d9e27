#include "platform/block_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace kalvoro {
namespace {

// Whether the heap is a sanitizer's (GCC and Clang say so differently).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

// A block is zero-filled, aligned to a huge page when asked on huge pages,
// and wholly usable.
TEST(BlockMemoryTest, BlocksAreAlignedZeroedAndWhole) {
  for (size_t bytes : {kBlockAlign, 3 * kBlockAlign}) {
    char* block = allocateBlock(bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kBlockAlign, 0u) << bytes;
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    std::memset(block, 0x5a, bytes);
    freeBlock(block, bytes);
  }
  char* small = allocateBlock(1000, false);
  std::memset(small, 1, 1000);
  freeBlock(small, 1000, false);
}

// A block the system cannot give is std::bad_alloc, on either kind of page.
TEST(BlockMemoryTest, ABlockTooLargeForTheSystemIsBadAlloc) {
  const size_t huge = size_t(1) << 62;
  EXPECT_THROW(allocateBlock(huge), std::bad_alloc);
  // The sanitizers' allocators end the process on such a size rather than
  // fail the allocation.
  if (!kSanitizedHeap) {
    EXPECT_THROW(allocateBlock(huge, false), std::bad_alloc);
  }
}

}  // namespace
}  // namespace kalvoro
