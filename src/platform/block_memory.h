// Block memory: large zero-filled blocks taken straight from the system for
// the record store, so a table of millions of records grows by whole blocks
// without the allocator's bookkeeping and without ever being copied. Blocks
// are kBlockAlign-aligned where the system allows it and offered for huge
// pages where it has them: filling a big table then costs a few hundred page
// faults instead of one per 4 KiB. A table's small first block is asked for
// on small pages: a small file's tables then cost the few pages they touch,
// not a cleared huge page each.
#pragma once

#include <cstddef>

namespace kalvoro {

// The size and alignment unit of blocks: one huge page.
constexpr size_t kBlockAlign = size_t(2) << 20;

// A block of `bytes` on huge pages where the system has them (`bytes` a
// multiple of kBlockAlign), zero-filled; or of any size on small pages with
// `hugePages` false, from the heap and not cleared (its users write an item
// before they read it). Throws std::bad_alloc when the system has no memory
// for it.
char* allocateBlock(size_t bytes, bool hugePages = true);
// Gives back a block of allocateBlock with its size and page wish.
void freeBlock(char* block, size_t bytes, bool hugePages = true);

// Asks the heap to keep what the program frees for its later allocations
// rather than hand it back to the system: the sorts of the listings take and
// free buffers of megabytes one after another, and memory taken anew from the
// system costs a page fault per page each time (dear on virtual machines).
// Called once at the start, before other threads exist.
void keepFreedHeapMemory();

}  // namespace kalvoro
