// PlayerLookup: the count's way to a player's record, a few sides ahead.
// The players' rows and the lookup order's index slots are scattered over
// memory, so a lookup done at a side's turn would wait for its slot, then
// for the stored key, then for what belongs to the record. So the count
// pushes each side it counts into the lookup, which holds kAhead of them and
// asks for these in stages, each once the one before has had time to reach
// the cache: the key's hash and its index slot as the side comes in, the
// stored key the lookup compares three quarters of the way to its turn, and
// half-way the record the index holds then, with the count's own data of it
// (the count tells where that lies: dataOf). Each side comes back in the
// order pushed (count), with that record, or 0 when the index held none
// then: the player is new, or its row was appended by a side pushed since,
// and the count seeks it. A record found stays the key's record: the
// index keeps the lowest record of a key, and records are only added. All
// of it only reads the lookup order's hash index (RecordTable::seekIndex)
// and changes nothing: whether a player is there, and the new row when not,
// are still seek, found and append on the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/key_index.h"

namespace kalvoro {

// `Side` has `key`, the player's full-width key of the active order (25
// bytes for players). The count given to push and drain has
// `dataOf(record)` (the address of its data of a record) and
// `count(side, record)` (see above).
template <class Side>
class PlayerLookup {
 public:
  static constexpr size_t kAhead = 32;

  // `index` is the active order's index of full keys (RecordTable::
  // seekIndex), an order that stays active while the lookup is used.
  explicit PlayerLookup(const KeyIndex& index) : index_(index) {}

  // Queues a side, which `fill(side)` writes in its place; with kAhead
  // queued, the oldest first goes to the count.
  template <class Fill, class Count>
  void push(Fill&& fill, Count& count) {
    if (queued_ == kAhead) countOldest(count);
    Queued& entry = ring_[(first_ + queued_) % kAhead];
    fill(entry.side);
    entry.hash = index_.hash(entry.side.key);
    entry.record = 0;
    index_.prefetchHashed(entry.hash);
    ++queued_;
  }

  // Every side queued to the count, oldest first.
  template <class Count>
  void drain(Count& count) {
    while (queued_ > 0) countOldest(count);
  }

 private:
  struct Queued {
    Side side;
    uint64_t hash;
    uint32_t record;  // as the index held it half-way (0: not known then)
  };

  template <class Count>
  void countOldest(Count& count) {
    if (queued_ > kAhead * 3 / 4)
      index_.prefetchKey(ring_[(first_ + kAhead * 3 / 4) % kAhead].hash);
    if (queued_ > kAhead / 2) {
      Queued& later = ring_[(first_ + kAhead / 2) % kAhead];
      later.record = index_.find(later.side.key, later.hash);
      // In this function rather than the count's: a function that only
      // prefetches is one the compiler may find to do nothing, and drop.
      if (later.record != 0) __builtin_prefetch(count.dataOf(later.record));
    }
    const Queued& oldest = ring_[first_];
    first_ = (first_ + 1) % kAhead;
    --queued_;
    count.count(oldest.side, oldest.record);
  }

  const KeyIndex& index_;
  std::array<Queued, kAhead> ring_{};
  size_t first_ = 0;  // the oldest side queued
  size_t queued_ = 0;
};

}  // namespace kalvoro
