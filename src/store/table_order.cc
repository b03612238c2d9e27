#include "store/table_order.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "platform/threads.h"
#include "store/ascii_case.h"

namespace kalvoro {

namespace {

constexpr size_t kNameLength = 10;

// The first 8 bytes of a key as a big-endian number: comparing these numbers
// compares the bytes as unsigned values.
uint64_t keyHead(const char* key, size_t width) {
  uint64_t head = 0;
  size_t n = std::min<size_t>(width, 8);
  for (size_t i = 0; i < n; ++i)
    head |= uint64_t(static_cast<unsigned char>(key[i])) << (56 - 8 * i);
  return head;
}

// A sort item: the leading part of the key, already turned for the
// direction, and the record number.
// (cppcheck does not see the members used in the sorts' templates.)
struct SortItem {
  uint64_t head;    // cppcheck-suppress unusedStructMember
  uint32_t record;  // cppcheck-suppress unusedStructMember
};

// The same with a 32-bit head, for numeric keys that all lie within 2^32 of
// each other (the listings' ratings): half the memory and the passes.
struct SmallSortItem {
  uint32_t head;    // cppcheck-suppress unusedStructMember
  uint32_t record;  // cppcheck-suppress unusedStructMember
};

// Below this many items a comparison sort beats the radix passes.
constexpr size_t kRadixItems = 1024;

// A stable sort of items by their `head`: a byte-wise radix sort (passes
// over bytes that are the same in every item are left out), going back and
// forth between the items and `spare`, of the same size, which is never read
// before it is written.
template <typename Item>
void radixSortByHead(std::span<Item> items, std::span<Item> spare) {
  constexpr int kBytes = sizeof(Item::head);
  auto byteOf = [](const Item& item, int b) {
    return size_t(uint64_t(item.head) >> (8 * b)) & 0xFF;
  };
  std::vector<std::array<size_t, 256>> counts(kBytes);  // zeroed
  for (const Item& item : items) {
    for (int b = 0; b < kBytes; ++b) ++counts[size_t(b)][byteOf(item, b)];
  }
  Item* from = items.data();
  Item* to = spare.data();
  for (int b = 0; b < kBytes; ++b) {
    std::array<size_t, 256>& count = counts[size_t(b)];
    if (count[byteOf(items[0], b)] == items.size()) continue;
    size_t offset = 0;
    for (size_t& c : count) offset += std::exchange(c, offset);
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = from[i];
      to[count[byteOf(item, b)]++] = item;
    }
    std::swap(from, to);
  }
  if (from != items.data()) std::copy(from, from + items.size(), items.data());
}

template <typename Item>
void radixSortByHead(BlockVector<Item>& items) {
  BlockBuffer<Item> spare(items.size());
  radixSortByHead(std::span<Item>(items.data(), items.size()),
                  std::span<Item>(spare.get(), items.size()));
}

// A stable sort of items by head: the radix sort for many items, a
// comparison sort with the record number as tie-breaker for few.
template <typename Item>
void sortByHead(BlockVector<Item>& items) {
  if (items.size() < kRadixItems) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.head != b.head ? a.head < b.head : a.record < b.record;
    });
    return;
  }
  radixSortByHead(items);
}

// Sorts `records` by the head each gets from headOf, and writes them back
// in their new order.
template <typename Item, typename HeadOf>
void sortRecordsByHead(std::span<uint32_t> records, const HeadOf& headOf) {
  BlockVector<Item> items;
  items.reserve(records.size());
  for (uint32_t record : records) items.push_back({headOf(record), record});
  sortByHead(items);
  for (size_t i = 0; i < items.size(); ++i) records[i] = items[i].record;
}

// A sort item of a character key longer than 8 bytes: its first 16 bytes as
// two heads, turned for the direction, and the record number.
struct TextItem {
  uint64_t head;
  uint64_t next;
  uint32_t record;
};

// Sorts text items by the whole key, ties by record number: a byte-wise
// radix sort by the first head (passes over bytes that are the same in every
// item left out), then each run of equal first heads by comparison. Many keys
// share their first 8 bytes (names with the same surname), and the second
// head settles most of those runs without reading the keys, which are
// scattered (each read a likely cache miss); only keys that tie on all 16
// bytes are read further. `spare` is scratch room of the items' size
// (unused for fewer than kRadixItems, which are sorted by comparison).
template <typename KeyOf>
void sortTextItemsHere(std::span<TextItem> items, std::span<TextItem> spare, size_t width,
                       bool ascending, const KeyOf& keyOf) {
  auto less = [&](const TextItem& a, const TextItem& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.next != b.next) return a.next < b.next;
    if (width > 16) {
      int c = std::memcmp(keyOf(a.record) + 16, keyOf(b.record) + 16, width - 16);
      if (c != 0) return ascending ? c < 0 : c > 0;
    }
    return a.record < b.record;
  };
  if (items.size() < kRadixItems) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  radixSortByHead(items, spare);
  for (auto run = items.begin(); run != items.end();) {
    auto runEnd =
        std::find_if(run + 1, items.end(), [&](const TextItem& i) { return i.head != run->head; });
    if (runEnd - run > 1) std::sort(run, runEnd, less);
    run = runEnd;
  }
}

// A part of a text sort done on a thread of its own holds this many items
// at least: fewer are sorted in less time than a thread takes to start.
constexpr uint32_t kTextItemsAPart = 16384;

// sortTextItemsHere's order, on several processors for many items: the items
// go by their first byte into 256 buckets, and the buckets are sorted side
// by side, each by sortTextItemsHere; a part sorts the buckets that begin in
// it. The buckets are the spare room's, the items' place their scratch, and
// each sorted bucket goes back to its place among the items: every part
// touches only its own buckets' places. (Ties need no care here: the sort of
// a bucket orders them by record number.)
template <typename KeyOf>
void sortTextItems(BlockVector<TextItem>& items, size_t width, bool ascending, const KeyOf& keyOf) {
  const size_t count = items.size();
  std::span<TextItem> all(items.data(), count);
  if (count < kRadixItems) {
    sortTextItemsHere(all, {}, width, ascending, keyOf);  // by comparison: no room taken
    return;
  }
  BlockBuffer<TextItem> spare(count);
  std::span<TextItem> room(spare.get(), count);
  if (count < 2 * size_t(kTextItemsAPart)) {
    sortTextItemsHere(all, room, width, ascending, keyOf);
    return;
  }
  auto bucketOf = [](const TextItem& item) { return size_t(item.head >> 56); };
  std::array<size_t, 257> bucketStart{};
  for (const TextItem& item : all) ++bucketStart[bucketOf(item) + 1];
  for (size_t b = 1; b <= 256; ++b) bucketStart[b] += bucketStart[b - 1];
  std::array<size_t, 257> next = bucketStart;  // each bucket's next place
  for (const TextItem& item : all) room[next[bucketOf(item)]++] = item;
  inParts(uint32_t(count), kTextItemsAPart, [&](uint32_t first, uint32_t last) {
    for (size_t b = 0; b < 256; ++b) {
      const size_t begin = bucketStart[b];
      const size_t size = bucketStart[b + 1] - begin;
      if (size == 0 || begin < first - 1 || begin > last - 1) continue;
      std::span<TextItem> bucket = room.subspan(begin, size);
      std::span<TextItem> place = all.subspan(begin, size);
      sortTextItemsHere(bucket, place, width, ascending, keyOf);
      std::copy(bucket.begin(), bucket.end(), place.begin());
    }
  });
}

}  // namespace

bool sameOrderName(std::string_view a, std::string_view b) {
  return equalIgnoringAsciiCase(a.substr(0, std::min(a.size(), kNameLength)),
                                b.substr(0, std::min(b.size(), kNameLength)));
}

TableOrder::TableOrder(std::string_view name, KeyFunction key, Direction direction,
                       const OrderKey& sample)
    : name_(name),
      key_(std::move(key)),
      direction_(direction),
      numeric_(sample.numeric),
      width_(sample.numeric ? 0 : std::min(sample.text.size(), kMaxKeyWidth)),
      texts_(width_),
      index_(texts_) {}

void TableOrder::add(const RecordView& record) {
  if (keysDropped_) return;
  scratch_.numeric = false;
  scratch_.number = 0;
  scratch_.text.clear();
  key_(record, scratch_);
  const uint32_t number = uint32_t(entries_.size() + 1);
  if (numeric_) {
    numbers_.push_back(scratch_.numeric ? scratch_.number : readNumberField(scratch_.text));
  } else {
    if (scratch_.numeric) scratch_.text = std::to_string(scratch_.number);
    char* key = texts_.pushBack();
    size_t n = std::min(scratch_.text.size(), width_);
    std::memcpy(key, scratch_.text.data(), n);
    std::memset(key + n, ' ', width_ - n);
    if (index_.built()) index_.insert(number);
  }
  // A record whose key is not below the last entry's keeps the entries
  // sorted; any other waits for the next sort.
  bool stillSorted =
      sorted_ == entries_.size() && (entries_.empty() || less(entries_.back(), number));
  entries_.push_back(number);
  if (stillSorted) sorted_ = entries_.size();
}

bool TableOrder::less(uint32_t a, uint32_t b) const {
  bool ascending = direction_ == Direction::Ascending;
  if (numeric_) {
    int64_t ka = numbers_[a - 1];
    int64_t kb = numbers_[b - 1];
    if (ka != kb) return ascending ? ka < kb : ka > kb;
  } else {
    int c = std::memcmp(text(a), text(b), width_);
    if (c != 0) return ascending ? c < 0 : c > 0;
  }
  return a < b;
}

// Sorts the unsorted tail by items that carry the key's leading bytes (or
// the number) so that most comparisons touch no key storage, then merges it
// into the sorted front. The tail is in ascending record number, so a stable
// sort by the leading bytes keeps ties in record order.
void TableOrder::sortEntries() {
  if (sorted_ == entries_.size()) return;
  // A sorted front no longer than the tail (the few first keys of a new
  // order that happened to ascend) is sorted again with it rather than
  // merged, which would compare keys all over the table. The entries are
  // the records 1..size, so they go back to record order first.
  if (sorted_ <= entries_.size() - sorted_) {
    for (size_t i = 0; i < sorted_; ++i) entries_[i] = uint32_t(i + 1);
    sorted_ = 0;
  }
  bool ascending = direction_ == Direction::Ascending;
  if (!numeric_ && width_ > 8) {
    BlockVector<TextItem> items;
    items.reserve(entries_.size() - sorted_);
    for (size_t i = sorted_; i < entries_.size(); ++i) {
      uint32_t record = entries_[i];
      uint64_t head = keyHead(text(record), width_);
      uint64_t second = keyHead(text(record) + 8, width_ - 8);
      items.push_back(ascending ? TextItem{head, second, record}
                                : TextItem{~head, ~second, record});
    }
    sortTextItems(items, width_, ascending, [this](uint32_t record) { return text(record); });
    for (size_t i = 0; i < items.size(); ++i) entries_[sorted_ + i] = items[i].record;
  } else {
    std::span<uint32_t> tail(entries_.data() + sorted_, entries_.size() - sorted_);
    // Numbers as their distance from the lowest (or to the highest, going
    // down): within 32 bits for the usual keys.
    uint64_t low = ~uint64_t(0);
    uint64_t high = 0;
    auto numberHead = [this](uint32_t record) {
      return uint64_t(numbers_[record - 1]) ^ (uint64_t(1) << 63);
    };
    if (numeric_) {
      for (uint32_t record : tail) {
        low = std::min(low, numberHead(record));
        high = std::max(high, numberHead(record));
      }
    }
    if (numeric_ && !tail.empty() && high - low <= UINT32_MAX) {
      sortRecordsByHead<SmallSortItem>(tail, [&](uint32_t record) {
        uint64_t head = numberHead(record);
        return uint32_t(ascending ? head - low : high - head);
      });
    } else {
      sortRecordsByHead<SortItem>(tail, [&](uint32_t record) {
        uint64_t head = numeric_ ? numberHead(record) : keyHead(text(record), width_);
        return ascending ? head : ~head;
      });
    }
  }
  auto middle = entries_.begin() + std::ptrdiff_t(sorted_);
  if (sorted_ > 0 && less(*middle, *(middle - 1))) {
    std::inplace_merge(entries_.begin(), middle, entries_.end(),
                       [this](uint32_t a, uint32_t b) { return less(a, b); });
  }
  sorted_ = entries_.size();
}

size_t TableOrder::positionOf(uint32_t record) {
  if (cursor_ < entries_.size() && entries_[cursor_] == record) return cursor_;
  if (keysDropped_)
    return size_t(std::find(entries_.begin(), entries_.end(), record) - entries_.begin());
  auto it = std::lower_bound(entries_.begin(), entries_.end(), record,
                             [this](uint32_t a, uint32_t b) { return less(a, b); });
  return size_t(it - entries_.begin());
}

uint32_t TableOrder::first() {
  sortEntries();
  cursor_ = 0;
  return entries_.empty() ? 0 : entries_[0];
}

uint32_t TableOrder::nextFromSearch(uint32_t record) {
  sortEntries();
  size_t i = positionOf(record);
  if (i < entries_.size() && entries_[i] == record) ++i;
  cursor_ = i;
  return i < entries_.size() ? entries_[i] : 0;
}

uint32_t TableOrder::seek(std::string_view text) {
  if (keysDropped_) return 0;
  if (numeric_) return seekNumber(readNumberField(text));
  if (text.size() >= width_) return seekFullKey(text.data());
  return seekPrefix(text);
}

uint32_t TableOrder::seekNumber(int64_t number) {
  sortEntries();
  bool ascending = direction_ == Direction::Ascending;
  auto it = std::partition_point(entries_.begin(), entries_.end(), [&](uint32_t record) {
    int64_t key = numbers_[record - 1];
    return ascending ? key < number : key > number;
  });
  if (it == entries_.end() || numbers_[*it - 1] != number) return 0;
  cursor_ = size_t(it - entries_.begin());
  return *it;
}

uint32_t TableOrder::seekPrefix(std::string_view prefix) {
  sortEntries();
  bool ascending = direction_ == Direction::Ascending;
  auto it = std::partition_point(entries_.begin(), entries_.end(), [&](uint32_t record) {
    int c = std::memcmp(text(record), prefix.data(), prefix.size());
    return ascending ? c < 0 : c > 0;
  });
  if (it == entries_.end() || std::memcmp(text(*it), prefix.data(), prefix.size()) != 0) return 0;
  cursor_ = size_t(it - entries_.begin());
  return *it;
}

// Equal full keys have one slot, holding the lowest record number, which is
// the first of them in entry order in either direction.
uint32_t TableOrder::seekFullKey(const char* key) {
  if (!index_.built()) {
    index_.reserve(entries_.size());
    for (uint32_t record = 1; record <= entries_.size(); ++record) index_.insert(record);
  }
  return index_.find(key);
}

}  // namespace kalvoro
