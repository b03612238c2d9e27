// The web build's blocks: zero-filled from the heap. The module's memory
// only grows and has no huge pages, and unmapping part of a mapping is
// refused, so mappings would gain nothing and leak their unaligned ends.
#include "platform/block_memory.h"

#include <cstdlib>
#include <new>

#include "platform/fault_injection.h"

namespace kalvoro {

char* allocateBlock(size_t bytes, bool /*hugePages*/) {
  if (injectedFault(SystemCall::Reserve) != 0) throw std::bad_alloc();
  void* block = std::calloc(1, bytes);
  if (!block) throw std::bad_alloc();
  return static_cast<char*>(block);
}

void freeBlock(char* block, size_t /*bytes*/, bool /*hugePages*/) { std::free(block); }

// The heap of the web build never gives memory back to the page.
void keepFreedHeapMemory() {}

}  // namespace kalvoro
