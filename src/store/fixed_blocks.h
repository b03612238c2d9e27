// FixedBlocks: a growing sequence of items of one fixed byte width, numbered
// from 0 and kept in blocks taken from the system (platform/block_memory.h):
// a first block of 64 KiB from the heap, then blocks of 2 MiB on huge pages.
// Growing adds a block and never moves or copies what is stored, so a table
// of millions of records costs little more than its bytes at any moment, and
// the table of a small file no more than the pages it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/block_memory.h"

namespace kalvoro {

// Fixed-width byte items in blocks; the bytes of a new item are unspecified
// until the caller writes them. At most 2^32 items.
class FixedBlocks {
 public:
  explicit FixedBlocks(size_t width = 0);

  size_t width() const { return width_; }
  size_t size() const { return size_; }

  char* at(size_t index) { return locate(index); }
  const char* at(size_t index) const { return locate(index); }

  // Adds an item at the end and returns its bytes.
  char* pushBack() {
    if (size_ == capacity_) addBlock();
    return locate(size_++);
  }

  // Releases every block.
  void clear();

 private:
  struct FreeBlock {
    size_t bytes;
    bool hugePages;
    void operator()(char* block) const;
  };

  // The first block's items, then the big blocks': block and offset by a
  // multiplication instead of a division: q = mulhi(M, n) with M = 2^64 /
  // perBlock rounded up is exact for n < 2^32.
  char* locate(size_t index) const {
    if (index < firstCount_) return blocks_[0].get() + index * width_;
    index -= firstCount_;
    __extension__ using Wide = unsigned __int128;
    size_t block = size_t((Wide(reciprocal_) * index) >> 64);
    return blocks_[block + 1].get() + (index - block * perBlock_) * width_;
  }
  void addBlock();

  size_t width_;
  size_t firstCount_;  // items in the first block, at least 1
  size_t perBlock_;    // items in each later block, at least 2
  uint64_t reciprocal_;
  size_t blockBytes_;  // a multiple of 2 MiB
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::vector<std::unique_ptr<char[], FreeBlock>> blocks_;
};

}  // namespace kalvoro
