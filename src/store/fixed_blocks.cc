#include "store/fixed_blocks.h"

#include <algorithm>

namespace kalvoro {

void FixedBlocks::FreeBlock::operator()(char* block) const { freeBlock(block, bytes); }

FixedBlocks::FixedBlocks(size_t width)
    : width_(width),
      perBlock_(std::max<size_t>(2, kBlockAlign / std::max<size_t>(width, 1))),
      reciprocal_(UINT64_MAX / perBlock_ + 1),
      blockBytes_(std::max<size_t>(1, (perBlock_ * width + kBlockAlign - 1) / kBlockAlign) *
                  kBlockAlign) {}

void FixedBlocks::addBlock() {
  blocks_.emplace_back(allocateBlock(blockBytes_), FreeBlock{blockBytes_});
  capacity_ += perBlock_;
}

void FixedBlocks::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace kalvoro
