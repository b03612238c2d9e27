// FixedBlocks: a growing sequence of items of one fixed byte width, numbered
// from 0 and kept in blocks of a fixed number of items. Growing adds a block
// and never moves or copies what is stored, so a table of millions of records
// costs little more than its bytes at any moment, and an item is reached by
// its number with a shift and a mask.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace kalvoro {

// Fixed-width byte items in blocks of 1024; the bytes of a new item are
// unspecified until the caller writes them.
class FixedBlocks {
 public:
  explicit FixedBlocks(size_t width = 0) : width_(width) {}

  size_t width() const { return width_; }
  size_t size() const { return size_; }

  char* at(size_t index) {
    return blocks_[index >> kShift].get() + (index & kMask) * width_;
  }
  const char* at(size_t index) const {
    return blocks_[index >> kShift].get() + (index & kMask) * width_;
  }

  // Adds an item at the end and returns its bytes.
  char* pushBack() {
    if ((size_ >> kShift) == blocks_.size()) {
      // At least one byte, so that a width of 0 still gets distinct blocks.
      blocks_.push_back(std::make_unique_for_overwrite<char[]>((width_ << kShift) + 1));
    }
    return at(size_++);
  }

  // Releases every block.
  void clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  static constexpr size_t kShift = 10;
  static constexpr size_t kMask = (size_t(1) << kShift) - 1;

  size_t width_;
  size_t size_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
};

}  // namespace kalvoro
