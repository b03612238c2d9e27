#include "store/key_index.h"

#include <cstring>
#include <utility>

namespace kalvoro {

namespace {

// Slot arrays of this many bytes and more go to huge-page blocks.
constexpr size_t kLargeBytes = size_t(2) << 20;

uint64_t mix(uint64_t h) {
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

uint64_t load(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Both halves of the full product, folded: every bit of either word reaches
// most bits of the result.
uint64_t fold(uint64_t a, uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  Wide product = Wide(a) * b;
  return uint64_t(product) ^ uint64_t(product >> 64);
}

// A key of 8 bytes or more is taken 16 bytes at a time, the last 16 bytes
// (or the first and the last 8) overlapping the rest: the products of the
// pairs do not wait for one another, where a word-by-word chain would make
// each wait for the one before. Each pair's place goes into its product.
uint64_t hashBytes(const char* p, size_t n) {
  constexpr uint64_t kSeeds[4] = {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
                                  0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull};
  uint64_t h = 0xCBF29CE484222325ull ^ n;
  if (n >= 8) {
    for (size_t i = 0; i + 16 < n; i += 16)
      h ^= fold(load(p + i) ^ kSeeds[0], load(p + i + 8) ^ (kSeeds[1] + i));
    const char* last = n >= 16 ? p + n - 16 : p;
    h ^= fold(load(last) ^ kSeeds[2], load(p + n - 8) ^ kSeeds[3]);
  } else if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = mix(h ^ word);
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

// Equality of two keys, a word at a time (keys are short; no library call).
// From 8 bytes on, the last word overlaps the one before.
bool sameKey(const char* a, const char* b, size_t n) {
  uint64_t diff = 0;
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) diff |= load(a + i) ^ load(b + i);
    diff |= load(a + n - 8) ^ load(b + n - 8);
    return diff == 0;
  }
  for (size_t i = 0; i < n; ++i) diff |= uint64_t(static_cast<unsigned char>(a[i] ^ b[i]));
  return diff == 0;
}

// A slot: the record number in the low half (0: empty), the hash's high
// half above it.
uint32_t recordIn(uint64_t slot) { return uint32_t(slot); }
uint32_t tagOf(uint64_t hash) { return uint32_t(hash >> 32); }
bool tagMatches(uint64_t slot, uint64_t hash) { return (slot >> 32) == (hash >> 32); }

}  // namespace

KeyIndex::KeyIndex(const FixedBlocks& keys)
    : keys_(&keys), width_(keys.width()), blocks_(sizeof(uint64_t)) {}

void KeyIndex::reserve(size_t count) {
  size_t capacity = 64;
  while (capacity * 7 < count * 10 + 10) capacity *= 2;
  if (capacity > capacity_) rehash(capacity);
}

void KeyIndex::rehash(size_t capacity) {
  std::vector<uint64_t> oldSlots;
  FixedBlocks oldBlocks(sizeof(uint64_t));
  oldSlots.swap(slots_);
  std::swap(oldBlocks, blocks_);
  bool oldLarge = large_;
  size_t oldCapacity = capacity_;
  capacity_ = capacity;
  large_ = capacity * sizeof(uint64_t) >= kLargeBytes;
  if (large_) {
    blocks_ = FixedBlocks(sizeof(uint64_t));
    for (size_t i = 0; i < capacity; ++i) std::memset(blocks_.pushBack(), 0, sizeof(uint64_t));
  } else {
    slots_.assign(capacity, 0);
  }
  // The slot keeps only half of the hash: the position comes from the key.
  size_t mask = capacity_ - 1;
  for (size_t j = 0; j < oldCapacity; ++j) {
    uint64_t from;
    if (oldLarge) {
      std::memcpy(&from, oldBlocks.at(j), sizeof from);
    } else {
      from = oldSlots[j];
    }
    uint32_t record = recordIn(from);
    if (record == 0) continue;
    size_t i = size_t(hashBytes(keys_->at(record - 1), width_)) & mask;
    while (recordIn(slot(i)) != 0) i = (i + 1) & mask;
    slot(i) = from;
  }
}

void KeyIndex::insert(uint32_t record) {
  if ((count_ + 1) * 10 > capacity_ * 7) reserve(count_ + 1);
  const char* key = keys_->at(record - 1);
  uint64_t h = hashBytes(key, width_);
  size_t mask = capacity_ - 1;
  size_t i = size_t(h) & mask;
  for (uint64_t s; (s = slot(i)) != 0; i = (i + 1) & mask) {
    if (tagMatches(s, h) && sameKey(keys_->at(recordIn(s) - 1), key, width_)) return;
  }
  slot(i) = uint64_t(tagOf(h)) << 32 | record;
  ++count_;
}

uint64_t KeyIndex::hash(const char* key) const { return hashBytes(key, width_); }

uint32_t KeyIndex::find(const char* key, uint64_t hash) const {
  if (capacity_ == 0) return 0;
  size_t mask = capacity_ - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    uint64_t s = slot(i);
    uint32_t record = recordIn(s);
    if (record == 0) return 0;
    if (tagMatches(s, hash) && sameKey(keys_->at(record - 1), key, width_)) return record;
  }
}

void KeyIndex::prefetchHashed(uint64_t hash) const {
  if (capacity_ == 0) return;
  size_t i = size_t(hash) & (capacity_ - 1);
  __builtin_prefetch(large_ ? blocks_.at(i) : reinterpret_cast<const char*>(&slots_[i]));
}

void KeyIndex::prefetchKey(uint64_t hash) const {
  if (capacity_ == 0) return;
  size_t mask = capacity_ - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    uint64_t s = slot(i);
    if (recordIn(s) == 0) return;
    if (tagMatches(s, hash)) {
      const char* key = keys_->at(recordIn(s) - 1);
      __builtin_prefetch(key);
      if (width_ > 0) __builtin_prefetch(key + width_ - 1);
      return;
    }
  }
}

}  // namespace kalvoro
