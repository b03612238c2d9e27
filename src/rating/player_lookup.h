// PlayerLookup: the count's fast way to a player's record. The players'
// rows and the lookup order's index slots are scattered over memory, so a
// lookup done at a game's turn would wait for its slot, then for the stored
// key, then for what belongs to the record. The count queues each game a few
// games ahead and asks for these in stages, each once the one before has had
// time to reach the cache: prepare (the key's hash, and its index slot
// fetched), prefetchKey (the stored key the lookup compares), peek (the
// record the index holds now, for the count to fetch its own data of it).
// All of it only reads the lookup order's hash index (RecordTable::seekIndex)
// and changes nothing: whether a player is there, and the new row when not,
// are still seek, found and append on the table.
#pragma once

#include <cstdint>

#include "store/key_index.h"

namespace kalvoro {

class PlayerLookup {
 public:
  struct Hint {
    uint64_t hash = 0;
  };

  // `index` is the active order's index of full keys (RecordTable::
  // seekIndex), an order that stays active while the lookup is used.
  // Inline, as the count asks three times a side.
  explicit PlayerLookup(const KeyIndex& index) : index_(index) {}

  // `key` is a full-width key of the active order (25 bytes for players).
  Hint prepare(const char* key) const {
    Hint hint{index_.hash(key)};
    index_.prefetchHashed(hint.hash);
    return hint;
  }
  void prefetchKey(Hint hint) const { index_.prefetchKey(hint.hash); }
  // The record the order's index holds for the key now: 0 when none, or
  // when it holds nothing yet.
  uint32_t peek(const char* key, Hint hint) const { return index_.find(key, hint.hash); }

 private:
  const KeyIndex& index_;
};

}  // namespace kalvoro
