#include "store/fixed_blocks.h"

#include <algorithm>

namespace kalvoro {

void FixedBlocks::FreeBlock::operator()(char* block) const { freeBlock(block, bytes, hugePages); }

namespace {

constexpr size_t kFirstBlockBytes = size_t(64) << 10;

}  // namespace

FixedBlocks::FixedBlocks(size_t width)
    : width_(width),
      firstCount_(std::max<size_t>(1, kFirstBlockBytes / std::max<size_t>(width, 1))),
      perBlock_(std::max<size_t>(2, kBlockAlign / std::max<size_t>(width, 1))),
      reciprocal_(UINT64_MAX / perBlock_ + 1),
      blockBytes_(std::max<size_t>(1, (perBlock_ * width + kBlockAlign - 1) / kBlockAlign) *
                  kBlockAlign) {}

void FixedBlocks::addBlock() {
  // The first block small and on small pages: most tables of a small file
  // never fill it, and only the pages written are paid for.
  if (blocks_.empty()) {
    const size_t bytes = std::max<size_t>(firstCount_ * width_, 1);
    blocks_.emplace_back(allocateBlock(bytes, false), FreeBlock{bytes, false});
    capacity_ = firstCount_;
    return;
  }
  blocks_.emplace_back(allocateBlock(blockBytes_), FreeBlock{blockBytes_, true});
  capacity_ += perBlock_;
}

void FixedBlocks::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace kalvoro
