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

uint64_t hashBytes(const char* p, size_t n) {
  uint64_t h = 0xCBF29CE484222325ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h ^ word);
  }
  if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = mix(h ^ word);
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

// Equality of two keys, a word at a time (keys are short; no library call).
bool sameKey(const char* a, const char* b, size_t n) {
  uint64_t diff = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  for (; i < n; ++i) diff |= uint64_t(static_cast<unsigned char>(a[i] ^ b[i]));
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
