// Windows blocks: committed pages straight from VirtualAlloc (zero-filled,
// aligned to the allocation granularity), given back whole with VirtualFree.
// Pages are small (large pages need a privilege a user rarely has), so the
// huge-page wish is moot here.
#include "platform/block_memory.h"

#include <windows.h>

#include <new>

#include "platform/fault_injection.h"

namespace kalvoro {

char* allocateBlock(size_t bytes, bool) {
  if (injectedFault(SystemCall::Reserve) != 0) throw std::bad_alloc();
  void* block = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return static_cast<char*>(block);
}

void freeBlock(char* block, size_t, bool) { ::VirtualFree(block, 0, MEM_RELEASE); }

// The process heap keeps freed blocks below its large-block size already.
void keepFreedHeapMemory() {}

}  // namespace kalvoro
