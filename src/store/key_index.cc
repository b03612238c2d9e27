#include "store/key_index.h"

#include <cstring>
#include <utility>

namespace kalvoro {

namespace {

constexpr size_t kRecordBytes = sizeof(uint32_t);
// Slots of this many bytes and more go to huge-page blocks.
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

uint32_t recordIn(const char* slot) {
  uint32_t record;
  std::memcpy(&record, slot, kRecordBytes);
  return record;
}

}  // namespace

KeyIndex::KeyIndex(size_t width) : width_(width), stride_((kRecordBytes + width + 7) / 8 * 8) {}

void KeyIndex::reserve(size_t count) {
  size_t capacity = 64;
  while (capacity * 7 < count * 10 + 10) capacity *= 2;
  if (capacity > capacity_) rehash(capacity);
}

void KeyIndex::rehash(size_t capacity) {
  std::vector<uint64_t> oldSlots;
  FixedBlocks oldBlocks(stride_);
  oldSlots.swap(slots_);
  std::swap(oldBlocks, blocks_);
  bool oldLarge = large_;
  size_t oldCapacity = capacity_;
  capacity_ = capacity;
  large_ = capacity * stride_ >= kLargeBytes;
  if (large_) {
    blocks_ = FixedBlocks(stride_);
    for (size_t i = 0; i < capacity; ++i) std::memset(blocks_.pushBack(), 0, stride_);
  } else {
    slots_.assign(capacity * stride_ / 8, 0);
  }
  size_t mask = capacity_ - 1;
  for (size_t j = 0; j < oldCapacity; ++j) {
    const char* from =
        oldLarge ? oldBlocks.at(j) : reinterpret_cast<const char*>(oldSlots.data()) + j * stride_;
    if (recordIn(from) == 0) continue;
    size_t i = size_t(hashBytes(from + kRecordBytes, width_)) & mask;
    while (recordIn(slot(i)) != 0) i = (i + 1) & mask;
    std::memcpy(slot(i), from, stride_);
  }
}

void KeyIndex::insert(const char* key, uint32_t record) {
  if ((count_ + 1) * 10 > capacity_ * 7) reserve(count_ + 1);
  size_t mask = capacity_ - 1;
  size_t i = size_t(hashBytes(key, width_)) & mask;
  for (; recordIn(slot(i)) != 0; i = (i + 1) & mask) {
    if (sameKey(slot(i) + kRecordBytes, key, width_)) return;
  }
  std::memcpy(slot(i), &record, kRecordBytes);
  std::memcpy(slot(i) + kRecordBytes, key, width_);
  ++count_;
}

uint64_t KeyIndex::hash(const char* key) const { return hashBytes(key, width_); }

uint32_t KeyIndex::find(const char* key, uint64_t hash) const {
  if (capacity_ == 0) return 0;
  size_t mask = capacity_ - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    const char* s = slot(i);
    uint32_t record = recordIn(s);
    if (record == 0) return 0;
    if (sameKey(s + kRecordBytes, key, width_)) return record;
  }
}

void KeyIndex::prefetchHashed(uint64_t hash) const {
  if (capacity_ == 0) return;
  const char* s = slot(size_t(hash) & (capacity_ - 1));
  __builtin_prefetch(s);
  __builtin_prefetch(s + stride_ - 1);
}

}  // namespace kalvoro
