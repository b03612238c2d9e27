#include "report/listings.h"

#include <array>

#include "console/call_chain.h"
#include "console/console.h"
#include "rating/player_aggregation.h"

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
// A row is the line start with the mark column, then the name and each
// number with a blank after it, written as those pieces.
void writeRow(const RecordTable& players, std::string& row, std::string& scratch) {
  std::array<size_t, 2 + kNumberColumns.size()> ends;
  size_t piece = 0;
  row.assign("\r\n ");  // the mark column
  ends[piece++] = row.size();
  row.append(players.getText(kPlayer)).push_back(' ');
  ends[piece++] = row.size();
  for (PlayerField column : kNumberColumns) {
    row.append(players.displayText(column, scratch)).push_back(' ');
    ends[piece++] = row.size();
  }
  writePieces(row, ends);
}

}  // namespace

void writeListings(RecordTable& players) {
  KALVORO_TRACE("writeListings");
  for (const Listing& listing : kListings) {
    KALVORO_AT();
    pollKeyboard();
    players.createOrder("ordinamento", listing.key, listing.direction);
    KALVORO_AT();
    openMirror(listing.fileName);
    uint32_t written = 0;
    std::string row;
    std::string scratch;
    KALVORO_AT();
    players.evalAll([&] {
      writeRow(players, row, scratch);
      if (++written % kPollEvery == 0) pollKeyboard();
    });
    KALVORO_AT();
    closeMirror();
    writeLine({});
  }
}

}  // namespace kalvoro
