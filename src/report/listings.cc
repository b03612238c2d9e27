#include "report/listings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/call_chain.h"
#include "console/console.h"
#include "rating/player_aggregation.h"
#include "store/block_allocator.h"
#include "store/number_text.h"
#include "store/table_order.h"

namespace kalvoro {

namespace {

constexpr uint32_t kPollEvery = 4096;
constexpr size_t kRowsAhead = 16;  // how far ahead a listing's rows are prefetched

void keyByName(const RecordView& t, OrderKey& k) {
  k.numeric = false;
  k.text.assign(t.getText(kPlayer));
}
void keyByElo(const RecordView& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kElo);
}
void keyByKalv(const RecordView& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kKalv);
}
// From the stored fields, not from Diff: an overflowed Diff still sorts by
// the true difference.
void keyByDifference(const RecordView& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kKalv) - t.getNumber(kElo);
}

struct Listing {
  const char* fileName;
  void (*key)(const RecordView&, OrderKey&);
  Direction direction;
};

constexpr std::array<Listing, kListingCount> kListings{{
    {"kalv-alphab.txt", keyByName, Direction::Ascending},
    {"kalv-elo.txt", keyByElo, Direction::Descending},
    {"kalv-kalv.txt", keyByKalv, Direction::Descending},
    {"kalv-diff.txt", keyByDifference, Direction::Descending},
}};

// The number columns of a row, in the order they are listed after the name.
constexpr std::array<PlayerField, 4> kNumberColumns{kElo, kKalv, kDiff, kGames};

// Every player's row as the listings show it: the line start with the mark
// column, then the name and each number in its display form with a blank
// after it. A row is the same in all four listings, so the rows are made
// once, through the table in parts side by side (each part's rows are its
// own bytes; the table is only read), and each listing copies them in its
// order. Every field displays in its width, so all rows have one size.
class ListingRows {
 public:
  explicit ListingRows(const RecordTable& players) {
    fields_.push_back(kPlayer);
    fields_.insert(fields_.end(), kNumberColumns.begin(), kNumberColumns.end());
    pieceEnds_.push_back(kLineStart.size());
    for (PlayerField field : fields_) {
      pieceEnds_.push_back(pieceEnds_.back() + size_t(players.field(field).width) + 1);
      offsets_.push_back(players.fieldOffset(field));
      numeric_.push_back(players.field(field).type == FieldType::Numeric);
    }
    rowSize_ = pieceEnds_.back();
    const uint32_t count = players.recordCount();
    bytes_.resize(size_t(count) * rowSize_);
    inParts(count, kRowsAPart,
            [this, &players](uint32_t first, uint32_t last) { makeRows(players, first, last); });
  }

  size_t rowSize() const { return rowSize_; }
  const char* row(uint32_t record) const { return bytes_.data() + (record - 1) * rowSize_; }
  // Where a row's pieces end within it: the line start, then each column
  // with its blank.
  std::span<const size_t> pieceEnds() const { return pieceEnds_; }

 private:
  static constexpr std::string_view kLineStart = "\r\n ";  // with the mark column
  static constexpr uint32_t kRowsAPart = 16384;

  // The rows of records first to last.
  void makeRows(const RecordTable& players, uint32_t first, uint32_t last) {
    std::string scratch;
    for (uint32_t record = first; record <= last; ++record) {
      const std::string_view bytes = players.recordBytes(record);
      char* out = bytes_.data() + (record - 1) * rowSize_;
      std::memcpy(out, kLineStart.data(), kLineStart.size());
      for (size_t i = 0; i < fields_.size(); ++i) {
        // The name, and a number as put wrote an integer, display as their
        // own bytes; the rest as displayText makes them.
        size_t width = pieceEnds_[i + 1] - 1 - pieceEnds_[i];
        std::string_view text(bytes.data() + offsets_[i], width);
        if (numeric_[i] && !isIntegerFieldText(text))
          text = players.displayText(fields_[i], bytes, scratch);
        std::memcpy(out + pieceEnds_[i], text.data(), width);
        out[pieceEnds_[i] + width] = ' ';
      }
    }
  }

  std::vector<PlayerField> fields_;
  std::vector<size_t> offsets_;
  std::vector<bool> numeric_;
  size_t rowSize_ = 0;
  std::vector<size_t> pieceEnds_;
  BlockVector<char> bytes_;  // by record number - 1
};

// Rows on their way to the console, handed over kBatchRows at a time as the
// same pieces in the same order as row by row (a failing listing file
// prompts after the same piece); kBatchRows divides kPollEvery, so each poll
// comes after a whole batch.
class RowBatch {
 public:
  static constexpr uint32_t kBatchRows = 64;
  static_assert(kPollEvery % kBatchRows == 0);

  explicit RowBatch(const ListingRows& rows) : rows_(rows), rowSize_(rows.rowSize()) {
    bytes_.resize(kBatchRows * rowSize_);
    for (size_t row = 0; row < kBatchRows; ++row) {
      for (size_t end : rows.pieceEnds()) ends_.push_back(row * rowSize_ + end);
    }
  }
  void add(uint32_t record) {
    std::memcpy(bytes_.data() + count_ * rowSize_, rows_.row(record), rowSize_);
    if (++count_ == kBatchRows) flush();
  }
  void flush() {
    if (count_ == 0) return;
    size_t pieces = ends_.size() / kBatchRows * count_;
    writePieces({bytes_.data(), count_ * rowSize_}, std::span(ends_).first(pieces));
    count_ = 0;
  }

 private:
  const ListingRows& rows_;
  size_t rowSize_;
  std::vector<char> bytes_;   // room for a batch
  std::vector<size_t> ends_;  // of the pieces of a whole batch
  uint32_t count_ = 0;
};

// Below this many players an order is made and sorted in less time than a
// thread takes to start, so it is made when its listing is due instead.
constexpr uint32_t kPlayersWorthAThread = 4096;

// An order is made on a thread of its own when it is large enough and there
// is a processor for it beside the one writing the listings: with one
// processor the thread would only take turns with the writing, so each is
// made when its listing is due.
bool worthAThread(const RecordTable& players) {
  return players.recordCount() >= kPlayersWorthAThread && processorCount() > 1;
}

std::unique_ptr<TableOrder> takeListingOrder(const RecordTable& players, const Listing& listing) {
  return players.takeOrder("ordinamento", listing.key, listing.direction);
}

// An order sorted on a thread of its own, which owns it and reads nothing
// else.
Task<std::unique_ptr<TableOrder>> sorting(std::unique_ptr<TableOrder> order,
                                          const RecordTable& players) {
  return Task<std::unique_ptr<TableOrder>>(
      [order = std::move(order)]() mutable {
        order->sortAndDropKeys();
        return std::move(order);
      },
      worthAThread(players));
}

// A listing's order, its keys taken of the table's records and sorted on a
// thread of its own: it reads the records' bytes and nothing else of the
// table (RecordTable::takeOrder).
Task<std::unique_ptr<TableOrder>> sortedOrder(const RecordTable& players, const Listing& listing) {
  return Task<std::unique_ptr<TableOrder>>(
      [&players, &listing] {
        std::unique_ptr<TableOrder> order = takeListingOrder(players, listing);
        order->sortAndDropKeys();
        return order;
      },
      worthAThread(players));
}

}  // namespace

ListingOrders startListings(RecordTable& players) {
  // The players are all found: the lookup order makes room for the
  // listings' orders.
  players.releaseOrders();
  // The names are as they will be listed. Their keys are taken here, as
  // the ratings to come write into the same records (read while they are
  // written, each record's bytes would go back and forth between the
  // processors' caches); the sort goes on while the ratings are computed.
  ListingOrders orders;
  orders.sorted[0] = sorting(takeListingOrder(players, kListings[0]), players);
  return orders;
}

void writeListings(RecordTable& players, ListingOrders orders) {
  KALVORO_TRACE("writeListings");
  // The ratings are in the table and its records change no more. Each
  // order is made while the listing before it is written, one ahead: it
  // takes less time than a listing's writing, and only one order's keys
  // and sort room are held beside the rows (three at once would hold some
  // 14-18 MB more at the peak for 300,000 players, for no time gained).
  const auto begin = [&](size_t i) {
    if (i < kListings.size() && !orders.sorted[i].valid()) {
      orders.sorted[i] = sortedOrder(players, kListings[i]);
    }
  };
  std::optional<ListingRows> rows;
  for (size_t i = 0; i < kListings.size(); ++i) {
    const Listing& listing = kListings[i];
    begin(i);
    begin(i + 1);
    KALVORO_AT();
    pollKeyboard();
    std::unique_ptr<TableOrder> order = orders.sorted[i].get();
    const std::span<const uint32_t> records = order->records();
    players.installOrder(std::move(order));
    if (!rows) rows.emplace(players);
    players.go(0);  // the end position, where the listing's traversal ends
    KALVORO_AT();
    openMirror(listing.fileName);
    uint32_t written = 0;
    RowBatch batch(*rows);
    KALVORO_AT();
    // The rows in the order's sequence, each brought into the cache a few
    // rows ahead: they are read all over the table.
    for (size_t at = 0; at < records.size(); ++at) {
      if (at + kRowsAhead < records.size()) {
        const char* later = rows->row(records[at + kRowsAhead]);
        __builtin_prefetch(later);
        __builtin_prefetch(later + rows->rowSize() - 1);
      }
      batch.add(records[at]);
      if (++written % kPollEvery == 0) pollKeyboard();
    }
    batch.flush();
    KALVORO_AT();
    closeMirror();
    writeLine({});
  }
}

}  // namespace kalvoro
