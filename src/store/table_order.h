// TableOrder: one arrangement of a RecordTable's records by a key computed
// from each record, ascending or descending, with equal keys always in
// ascending record number. Character keys compare as unsigned bytes over a
// fixed key width, numeric keys by value. The table feeds it one entry per
// record in record-number order and asks it for the first record, the record
// after a given one, and the first record whose key matches a seek text.
//
// Keys are held by record number (a flat byte array or a vector of numbers);
// the entry order is a vector of record numbers sorted only when a traversal
// or a prefix seek needs it, and a seek for a full-width text is answered
// from a hash index of the keys, so lookups stay constant-time while records
// are being appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/block_allocator.h"
#include "store/fixed_blocks.h"
#include "store/key_index.h"
#include "store/record_table.h"

namespace kalvoro {

// True when two order names are the same order: equal in their first 10
// characters without regard to ASCII case.
bool sameOrderName(std::string_view a, std::string_view b);

// The longest character key an order holds.
inline constexpr size_t kMaxKeyWidth = 256;

class TableOrder {
 public:
  // `sample` is the key computed on the table's current record when the
  // order is created: it fixes the key kind and, for a text, the key width.
  TableOrder(std::string_view name, KeyFunction key, Direction direction, const OrderKey& sample);
  // The hash index refers to the order's own keys: an order stays in place.
  TableOrder(const TableOrder&) = delete;
  TableOrder& operator=(const TableOrder&) = delete;

  const std::string& name() const { return name_; }
  bool numeric() const { return numeric_; }
  size_t keyWidth() const { return width_; }
  size_t size() const { return entries_.size(); }

  // Evaluates the key on a record and adds the entry of the next record
  // number (1 for the first call, then 2, ...: the record's own), after
  // every entry with an equal key. A key of the other kind is converted: a
  // text is read as a number, a number is written in digits.
  void add(const RecordView& record);

  // Makes room for the entries of `count` records, added next.
  void reserve(size_t count) {
    entries_.reserve(count);
    if (numeric_) numbers_.reserve(count);
  }
  // Sorts the entries now rather than at the first traversal or seek that
  // needs them; it reads only the order's own keys.
  void sort() { sortEntries(); }
  // Lets go of the hash index, which the next full-key seek builds again.
  void releaseIndex() { index_ = KeyIndex(texts_); }
  // Lets go of everything but the name, for an order that is no longer the
  // active one: the table never consults it again (only installing a new
  // order changes the active one), and keeps it only as one of its orders.
  // Records added later are not taken into it.
  void release() {
    dropKeys();
    entries_ = BlockVector<uint32_t>();
    sorted_ = 0;
    cursor_ = 0;
  }

  // Sorts the entries and lets go of the keys and the hash index, for an
  // order that from now on is only traversed: with hundreds of thousands of
  // records the keys are megabytes. The sequence and its traversal stay;
  // records added later are not taken into it, and a seek finds nothing.
  void sortAndDropKeys() {
    sortEntries();
    dropKeys();
  }

  // The records in the order's sequence, sorted first if need be: valid
  // while the order lives and gains no entry, wherever it is installed.
  std::span<const uint32_t> records() {
    sortEntries();
    return {entries_.data(), entries_.size()};
  }
  // The record of the first entry; 0 when there is none.
  uint32_t first();
  // The record of the entry after `record`'s entry; 0 after the last.
  // Inline for a traversal, which asks for the entry after the one it was
  // last handed.
  uint32_t next(uint32_t record) {
    if (sorted_ != entries_.size() || cursor_ >= entries_.size() || entries_[cursor_] != record)
      return nextFromSearch(record);
    ++cursor_;
    return cursor_ < entries_.size() ? entries_[cursor_] : 0;
  }
  // The record of the first entry whose key starts with `text` (cut to the
  // key width); 0 when none does. A numeric order compares the number that
  // the text reads as with the whole key.
  uint32_t seek(std::string_view text);
  // The hash index of the full keys that answers a seek of a full-width
  // text, for a caller that looks many keys up ahead of their turn (hash,
  // prefetch, find): null for a numeric order and once the keys are
  // dropped. Until the first seek of a full key builds it, it holds nothing
  // (KeyIndex::built). A hash stays valid as it grows.
  const KeyIndex* fullKeyIndex() const { return numeric_ || keysDropped_ ? nullptr : &index_; }

 private:
  // Lets go of the keys and the hash index: no entry is added after this,
  // and a seek finds nothing.
  void dropKeys() {
    keysDropped_ = true;
    numbers_ = BlockVector<int64_t>();
    texts_.clear();
    releaseIndex();
  }
  const char* text(uint32_t record) const { return texts_.at(record - 1); }
  bool less(uint32_t a, uint32_t b) const;
  void sortEntries();
  size_t positionOf(uint32_t record);
  uint32_t nextFromSearch(uint32_t record);
  uint32_t seekNumber(int64_t number);
  uint32_t seekPrefix(std::string_view prefix);
  uint32_t seekFullKey(const char* key);

  std::string name_;
  KeyFunction key_;
  Direction direction_;
  bool numeric_;
  size_t width_;
  OrderKey scratch_;               // reused by add
  BlockVector<int64_t> numbers_;   // numeric keys by record number - 1
  FixedBlocks texts_;              // character keys by record number - 1
  BlockVector<uint32_t> entries_;  // record numbers; sorted up to sorted_
  size_t sorted_ = 0;
  size_t cursor_ = 0;         // where the last record handed out sits
  KeyIndex index_;            // full key -> lowest record; built when needed
  bool keysDropped_ = false;  // released, or only the sorted sequence is left
};

}  // namespace kalvoro
