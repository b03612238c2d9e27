// KeyIndex: a hash index from a fixed-width byte key to the lowest record
// number that holds it. It answers a full-width seek in constant time while
// records are being appended. The keys are copied into the index's slots, so
// that a lookup touches one slot and no other storage: with hundreds of
// thousands of players, every memory access a lookup saves is a cache miss
// saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/fixed_blocks.h"

namespace kalvoro {

// Open addressing with linear probing over slots of a record number and a
// copy of the key; the slot count is a power of two, grown at 70% use.
class KeyIndex {
 public:
  explicit KeyIndex(size_t width);

  // Whether the index has been set up (reserve or insert has been called).
  bool built() const { return capacity_ > 0; }
  // Makes room for `count` keys.
  void reserve(size_t count);
  // Adds `key` for `record` (never 0); a key already present keeps its
  // record, so inserting in ascending record order keeps the lowest.
  void insert(const char* key, uint32_t record);
  // The record of `key`, or 0 when no record holds it.
  uint32_t find(const char* key) const { return find(key, hash(key)); }
  // Starts bringing the slot where a lookup of `key` begins into the cache;
  // changes nothing.
  void prefetch(const char* key) const { prefetchHashed(hash(key)); }

  // The same with the key's hash computed once, for a caller that looks a
  // key up more than once: it stays valid as the index grows.
  uint64_t hash(const char* key) const;
  uint32_t find(const char* key, uint64_t hash) const;
  void prefetchHashed(uint64_t hash) const;

 private:
  char* slot(size_t i) {
    return large_ ? blocks_.at(i) : reinterpret_cast<char*>(slots_.data()) + i * stride_;
  }
  const char* slot(size_t i) const {
    return large_ ? blocks_.at(i) : reinterpret_cast<const char*>(slots_.data()) + i * stride_;
  }
  void rehash(size_t capacity);

  size_t width_;
  size_t stride_;  // bytes per slot: the record number, the key, padding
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
