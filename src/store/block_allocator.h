// BlockAllocator: the allocator of the store's big vectors (an order's
// entries and keys, the buffers of its sorts, the per-player tallies of the
// count). A request of kLargeRequest bytes or more takes whole blocks of
// block memory (platform/block_memory.h), which the system backs with huge
// pages where it has them, so filling hundreds of thousands of entries costs
// a page fault per 2 MiB rather than per 4 KiB; page faults are what makes
// new memory dear, on virtual machines above all. Smaller requests go to the
// heap as usual, so a small table wastes nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/block_memory.h"

namespace kalvoro {

// Below this a request is not worth a block of its own: a block is at least
// kBlockAlign bytes, of which a request this size fills half or more.
inline constexpr size_t kLargeRequest = kBlockAlign / 2;

template <typename T>
struct BlockAllocator {
  using value_type = T;

  BlockAllocator() = default;
  // Implicit, as the containers convert allocators of other item types.
  template <typename U>
  BlockAllocator(const BlockAllocator<U>&) {}  // cppcheck-suppress noExplicitConstructor

  T* allocate(size_t n) {
    size_t bytes = n * sizeof(T);
    if (bytes < kLargeRequest) return std::allocator<T>().allocate(n);
    return reinterpret_cast<T*>(allocateBlock(blockBytes(bytes)));
  }
  void deallocate(T* p, size_t n) {
    size_t bytes = n * sizeof(T);
    if (bytes < kLargeRequest) return std::allocator<T>().deallocate(p, n);
    freeBlock(reinterpret_cast<char*>(p), blockBytes(bytes));
  }

  template <typename U>
  bool operator==(const BlockAllocator<U>&) const {
    return true;
  }

 private:
  static size_t blockBytes(size_t bytes) {
    return (bytes + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
  }
};

template <typename T>
using BlockVector = std::vector<T, BlockAllocator<T>>;

// Scratch room for `size` items of a trivial type from the same allocator,
// left unwritten: for a buffer that is always written before it is read.
template <typename T>
class BlockBuffer {
 public:
  explicit BlockBuffer(size_t size) : size_(size), items_(BlockAllocator<T>().allocate(size)) {}
  ~BlockBuffer() { BlockAllocator<T>().deallocate(items_, size_); }
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;

  T* get() { return items_; }

 private:
  size_t size_;
  T* items_;
};

}  // namespace kalvoro
