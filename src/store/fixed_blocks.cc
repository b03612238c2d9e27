#include "store/fixed_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace kalvoro {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

void FixedBlocks::FreeBlock::operator()(char* block) const { munmap(block, bytes); }

FixedBlocks::FixedBlocks(size_t width)
    : width_(width),
      perBlock_(std::max<size_t>(2, kHugePage / std::max<size_t>(width, 1))),
      reciprocal_(UINT64_MAX / perBlock_ + 1),
      blockBytes_(std::max<size_t>(1, (perBlock_ * width + kHugePage - 1) / kHugePage) *
                  kHugePage) {}

// Maps one huge page more than needed and returns the unaligned ends, which
// leaves a block on a huge-page boundary.
void FixedBlocks::addBlock() {
  size_t mapped = blockBytes_ + kHugePage;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  uintptr_t start = reinterpret_cast<uintptr_t>(area);
  uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  if (aligned > start) munmap(area, aligned - start);
  if (uintptr_t end = aligned + blockBytes_; end < start + mapped)
    munmap(reinterpret_cast<void*>(end), start + mapped - end);
  std::unique_ptr<char[], FreeBlock> block(reinterpret_cast<char*>(aligned),
                                           FreeBlock{blockBytes_});
  // Only advice: without huge pages the block works the same.
  madvise(block.get(), blockBytes_, MADV_HUGEPAGE);
  blocks_.push_back(std::move(block));
  capacity_ += perBlock_;
}

void FixedBlocks::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace kalvoro
