// POSIX blocks: anonymous mappings, aligned to a huge page by mapping one
// more than needed and unmapping the unaligned ends, then advised for
// transparent huge pages (only advice: without them a block works the same);
// a block on small pages comes from the heap.
#include "platform/block_memory.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/fault_injection.h"

namespace kalvoro {

char* allocateBlock(size_t bytes, bool hugePages) {
  if (injectedFault(SystemCall::Reserve) != 0) throw std::bad_alloc();
  if (!hugePages) {
    // From the heap, which maps it lazily like a mapping of its own and keeps
    // it for the next table when it is freed.
    void* area = std::malloc(bytes);
    if (!area) throw std::bad_alloc();
    return static_cast<char*>(area);
  }
  size_t mapped = bytes + kBlockAlign;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) throw std::bad_alloc();
  uintptr_t start = reinterpret_cast<uintptr_t>(area);
  uintptr_t aligned = (start + kBlockAlign - 1) & ~uintptr_t(kBlockAlign - 1);
  if (aligned > start) munmap(area, aligned - start);
  if (uintptr_t end = aligned + bytes; end < start + mapped)
    munmap(reinterpret_cast<void*>(end), start + mapped - end);
  char* block = reinterpret_cast<char*>(aligned);
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void freeBlock(char* block, size_t bytes, bool hugePages) {
  if (hugePages) {
    munmap(block, bytes);
  } else {
    std::free(block);
  }
}

// glibc: allocations up to the largest threshold it allows come from the
// heap, whose free top is never trimmed, and every thread shares one arena,
// so a buffer freed by one sort serves the next on any thread.
void keepFreedHeapMemory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace kalvoro
