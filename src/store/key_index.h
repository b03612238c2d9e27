// KeyIndex: a hash index from a fixed-width byte key to the lowest record
// number that holds it. It answers a full-width seek in constant time while
// records are being appended. The keys stay where their owner keeps them (a
// FixedBlocks of keys by record number); a slot holds the record number and
// 32 bits of the key's hash, 8 bytes, so that the index of hundreds of
// thousands of players is a quarter of the size it would be with the keys
// copied in, and most of it stays in the cache. A lookup reads the slot, and
// the stored key only where the hash bits agree: nearly always the key
// sought. A caller that looks up many keys ahead of their turn brings both
// into the cache first (prefetchHashed, then prefetchKey).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/fixed_blocks.h"

namespace kalvoro {

// Open addressing with linear probing; the slot count is a power of two,
// grown at 70% use.
class KeyIndex {
 public:
  // `keys` holds the key of record r at keys.at(r - 1) for every record
  // inserted, its width the key width; it must outlive the index and keep
  // those keys unchanged.
  explicit KeyIndex(const FixedBlocks& keys);

  // Whether the index has been set up (reserve or insert has been called).
  bool built() const { return capacity_ > 0; }
  // Makes room for `count` keys.
  void reserve(size_t count);
  // Adds `record` (never 0), whose key is in the key store; a key already
  // present keeps its record, so inserting in ascending record order keeps
  // the lowest.
  void insert(uint32_t record);
  // The record of `key`, or 0 when no record holds it.
  uint32_t find(const char* key) const { return find(key, hash(key)); }

  // The same with the key's hash computed once, for a caller that looks a
  // key up more than once: it stays valid as the index grows.
  uint64_t hash(const char* key) const;
  uint32_t find(const char* key, uint64_t hash) const;
  void prefetchHashed(uint64_t hash) const;
  // Once the slot is in the cache: starts bringing the stored key of the
  // first slot whose hash bits agree into the cache as well.
  void prefetchKey(uint64_t hash) const;

 private:
  uint64_t& slot(size_t i) {
    return large_ ? *reinterpret_cast<uint64_t*>(blocks_.at(i)) : slots_[i];
  }
  uint64_t slot(size_t i) const {
    return large_ ? *reinterpret_cast<const uint64_t*>(blocks_.at(i)) : slots_[i];
  }
  void rehash(size_t capacity);

  const FixedBlocks* keys_;
  size_t width_;
  size_t capacity_ = 0;
  size_t count_ = 0;
  // The slots: a vector while they are few; beyond a huge page's worth, huge
  // pages, which spare a lookup among hundreds of thousands of keys its walk
  // of the page tables.
  std::vector<uint64_t> slots_;
  FixedBlocks blocks_;
  bool large_ = false;
};

}  // namespace kalvoro
