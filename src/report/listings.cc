#include "report/listings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <span>
#include <string_view>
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

// The number columns of a row, in the order they are listed after the name.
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

// A column of a listing row: the field, where it stands in the record and in
// the row, and its width in both.
struct RowColumn {
  PlayerField field;
  size_t offset;
  size_t width;
  size_t at;
};

// Rows on their way to the console: a row is the line start with the mark
// column, then the name and each number with a blank after it, written as
// those pieces. Every field displays in its width, so all rows have one
// size. They are handed over kBatchRows at a time, as the same pieces in the
// same order (a failing listing file prompts after the same piece);
// kBatchRows divides kPollEvery, so each poll comes after a whole batch.
class RowBatch {
 public:
  static constexpr uint32_t kBatchRows = 64;
  static_assert(kPollEvery % kBatchRows == 0);

  explicit RowBatch(const RecordTable& players) {
    size_t at = kLineStart.size();
    auto addColumn = [&](PlayerField field) {
      size_t width = size_t(players.field(field).width);
      columns_.push_back({field, players.fieldOffset(field), width, at});
      at += width + 1;
    };
    addColumn(kPlayer);
    for (PlayerField field : kNumberColumns) addColumn(field);
    rowSize_ = at;
    bytes_.resize(kBatchRows * rowSize_);
    for (size_t row = 0; row < kBatchRows; ++row) {
      ends_.push_back(row * rowSize_ + kLineStart.size());
      for (const RowColumn& c : columns_) ends_.push_back(row * rowSize_ + c.at + c.width + 1);
    }
  }

  // Adds the current record's row; `plain` when its numbers display as
  // their own bytes.
  void add(const RecordTable& players, bool plain) {
    char* row = bytes_.data() + rows_ * rowSize_;
    std::memcpy(row, kLineStart.data(), kLineStart.size());
    const char* record = players.recordBytes().data();
    for (const RowColumn& c : columns_) {
      if (plain || c.field == kPlayer) {
        std::memcpy(row + c.at, record + c.offset, c.width);
      } else {
        std::memcpy(row + c.at, players.displayText(c.field, scratch_).data(), c.width);
      }
      row[c.at + c.width] = ' ';
    }
    if (++rows_ == kBatchRows) flush();
  }
  void flush() {
    if (rows_ == 0) return;
    size_t pieces = ends_.size() / kBatchRows * rows_;
    writePieces({bytes_.data(), rows_ * rowSize_}, std::span(ends_).first(pieces));
    rows_ = 0;
  }

 private:
  static constexpr std::string_view kLineStart = "\r\n ";  // with the mark column
  std::vector<RowColumn> columns_;
  size_t rowSize_ = 0;
  std::vector<char> bytes_;   // room for a batch
  std::vector<size_t> ends_;  // of the pieces of a whole batch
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
    RowBatch rows(players);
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
