/*
 * Answers the stages of a player lookup from the table's seek index, asked for again on each call;
 * without an index, prepare returns an empty hint, prefetchKey does nothing and peek returns 0.
 */
#include "rating/player_lookup.h"

#include "store/key_index.h"

namespace kalvoro {

PlayerLookup::Hint PlayerLookup::prepare(const char* key) const {
  const KeyIndex* index = players_.seekIndex();
  if (!index) return {};
  Hint hint{index->hash(key)};
  index->prefetchHashed(hint.hash);
  return hint;
}

void PlayerLookup::prefetchKey(Hint hint) const {
  if (const KeyIndex* index = players_.seekIndex()) index->prefetchKey(hint.hash);
}

uint32_t PlayerLookup::peek(const char* key, Hint hint) const {
  const KeyIndex* index = players_.seekIndex();
  return index ? index->find(key, hint.hash) : 0;
}

}  // namespace kalvoro
