#include "report/listings.h"

#include <algorithm>
#include <array>
#include <future>
#include <memory>
#include <vector>

#include "console/call_chain.h"
#include "console/console.h"
#include "rating/player_aggregation.h"
#include "store/number_text.h"
#include "store/table_order.h"

namespace kalvoro {

namespace {

constexpr uint32_t kPollEvery = 4096;

void keyByName(const RecordTable& t, OrderKey& k) {
  k.numeric = false;
  k.text.assign(t.getText(kPlayer));
}
void keyByElo(const RecordTable& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kElo);
}
void keyByKalv(const RecordTable& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kKalv);
}
// From the stored fields, not from Diff: an overflowed Diff still sorts by
// the true difference.
void keyByDifference(const RecordTable& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kKalv) - t.getNumber(kElo);
}

struct Listing {
  const char* fileName;
  void (*key)(const RecordTable&, OrderKey&);
  Direction direction;
};

constexpr std::array<Listing, 4> kListings{{
    {"kalv-alphab.txt", keyByName, Direction::Ascending},
    {"kalv-elo.txt", keyByElo, Direction::Descending},
    {"kalv-kalv.txt", keyByKalv, Direction::Descending},
    {"kalv-diff.txt", keyByDifference, Direction::Descending},
}};

// The columns of a row after the name, in the order they are listed.
constexpr std::array<PlayerField, 4> kNumberColumns{kElo, kKalv, kDiff, kGames};
// Whether each row (by record number - 1) holds only integer texts in its
// number columns, which then display as their own bytes: worked out once,
// front to back through the table, for all four listings.
std::vector<bool> plainRows(RecordTable& players) {
  std::vector<bool> plain(players.recordCount());
  for (uint32_t record = 1; record <= players.recordCount(); ++record) {
    players.go(record);
    plain[record - 1] = std::ranges::all_of(
        kNumberColumns, [&](PlayerField c) { return isIntegerFieldText(players.getText(c)); });
  }
  return plain;
}

// Rows on their way to the console: a row is the line start with the mark
// column, then the name and each number with a blank after it, written as
// those pieces. They are handed over kBatchRows at a time, as the same pieces
// in the same order (a failing listing file prompts after the same piece);
// kBatchRows divides kPollEvery, so each poll comes after a whole batch.
class RowBatch {
 public:
  static constexpr uint32_t kBatchRows = 64;
  static_assert(kPollEvery % kBatchRows == 0);

  void add(const RecordTable& players, bool plain) {
    bytes_.append("\r\n ");  // the mark column
    ends_.push_back(bytes_.size());
    bytes_.append(players.getText(kPlayer)).push_back(' ');
    ends_.push_back(bytes_.size());
    for (PlayerField column : kNumberColumns) {
      bytes_.append(plain ? players.getText(column) : players.displayText(column, scratch_))
          .push_back(' ');
      ends_.push_back(bytes_.size());
    }
    if (++rows_ == kBatchRows) flush();
  }
  void flush() {
    if (rows_ == 0) return;
    writePieces(bytes_, ends_);
    bytes_.clear();
    ends_.clear();
    rows_ = 0;
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
  uint32_t rows_ = 0;
  std::string scratch_;
};

// Makes the order of a listing from the table as it is and sorts it on a
// second thread: sorting reads only the order's own keys.
void startOrder(RecordTable& players, const Listing& listing, ListingOrders& orders) {
  orders.next = players.prepareOrder("ordinamento", listing.key, listing.direction);
  orders.sorting = std::async(std::launch::async, [order = orders.next.get()] { order->sort(); });
}

}  // namespace

ListingOrders startListings(RecordTable& players) {
  // The players are all found: the lookup index makes room for the orders.
  players.releaseIndexes();
  ListingOrders orders;
  startOrder(players, kListings[0], orders);
  return orders;
}

// The order of each listing after the first is sorted on a second thread
// while the listing before it is written; the table does not change
// meanwhile.
void writeListings(RecordTable& players, ListingOrders orders) {
  KALVORO_TRACE("writeListings");
  const std::vector<bool> plain = plainRows(players);
  for (size_t i = 0; i < kListings.size(); ++i) {
    const Listing& listing = kListings[i];
    KALVORO_AT();
    pollKeyboard();
    if (orders.sorting.valid()) orders.sorting.get();
    if (!orders.next) {
      orders.next = players.prepareOrder("ordinamento", listing.key, listing.direction);
    }
    players.installOrder(std::move(orders.next));
    if (i + 1 < kListings.size()) startOrder(players, kListings[i + 1], orders);
    KALVORO_AT();
    openMirror(listing.fileName);
    uint32_t written = 0;
    RowBatch rows;
    KALVORO_AT();
    players.evalAll([&] {
      rows.add(players, plain[players.recordNumber() - 1]);
      if (++written % kPollEvery == 0) pollKeyboard();
    });
    rows.flush();
    KALVORO_AT();
    closeMirror();
    writeLine({});
  }
}

}  // namespace kalvoro
