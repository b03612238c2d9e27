#include "rating/player_aggregation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_failure.h"
#include "intake/game_table.h"
#include "intake/tag_rules.h"
#include "platform/threads.h"
#include "rating/player_lookup.h"
#include "store/ascii_case.h"

namespace kalvoro {

namespace {

constexpr std::array<FieldSpec, 6> kPlayerFields{{
    {"Player", FieldType::Character, 25},
    {"Games", FieldType::Numeric, 5},
    {"Sum", FieldType::Numeric, 9},
    {"Elo", FieldType::Numeric, 5},
    {"Kalv", FieldType::Numeric, 5},
    {"Diff", FieldType::Numeric, 5},
}};

constexpr size_t kKeyWidth = 25;
constexpr uint32_t kPollEvery = 4096;

bool narrowCountFields = false;  // the test seam's switch

// What a result gives each side: the opponent's stated rating plus this offset.
struct ResultRule {
  std::string_view result;
  int whiteOffset;
  int blackOffset;
};

constexpr std::array<ResultRule, 3> kResultRules{{
    {"1-0", 400, -400},
    {"1/2-1/2", 0, 0},
    {"0-1", -400, 400},
}};

void makeKey(std::string_view name, std::string& key) {
  key.assign(name.substr(0, kKeyWidth));
  key.resize(kKeyWidth, ' ');
  lowercaseAscii(key.data(), key.data(), kKeyWidth);
}

// Leading blanks, tabs, CR and LF go; at the end only blanks do.
std::string_view trimResult(std::string_view result) {
  size_t first = result.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  size_t last = result.find_last_not_of(' ');
  return result.substr(first, last - first + 1);
}

const ResultRule* ruleFor(std::string_view result) {
  std::string_view trimmed = trimResult(result);
  for (const ResultRule& rule : kResultRules) {
    if (rule.result == trimmed) return &rule;
  }
  return nullptr;
}

}  // namespace

std::string playerKey(std::string_view name) {
  std::string key;
  makeKey(name, key);
  return key;
}

void setNarrowCountFieldsForTesting(bool on) { narrowCountFields = on; }

std::unique_ptr<RecordTable> createPlayerTable() {
  std::vector<FieldSpec> fields(kPlayerFields.begin(), kPlayerFields.end());
  if (narrowCountFields) {
    fields[kGames].width = 2;
    fields[kSum].width = 5;
  }
  auto players = std::make_unique<RecordTable>(std::move(fields));
  players->createOrder(
      "Ordine_Alfabetico",
      [](const RecordView& table, OrderKey& key) {
        key.numeric = false;
        makeKey(table.getText(kPlayer), key.text);
      },
      Direction::Ascending);
  return players;
}

// A side of a game to count: its player's key and name, its own rating,
// what the result gives it (when the result is one of the three), the line
// of the count a failure names, and the side's place among all sides.
struct GameAccumulator::Side {
  char key[kKeyWidth];
  char name[kKeyWidth];
  int64_t ownElo;
  int64_t contribution;
  bool counted;
  int line;
  uint64_t place;
};

// The sides queued in the lookup, and what it calls back: a record found
// half-way has its tally brought into the cache, a side at its turn is
// counted.
struct GameAccumulator::Lookup {
  Lookup(const KeyIndex& index, GameAccumulator& count) : sides(index), owner(count) {}
  const void* dataOf(uint32_t record) const { return &owner.tallies_[record - 1]; }
  void count(const Side& side, uint32_t record) { owner.countSide(side, record); }

  PlayerLookup<Side> sides;
  GameAccumulator& owner;
};

namespace {

// The index of full keys of the players' active order, which the count's
// lookup reads. An order without one (a numeric order, or one whose keys
// were let go) could not answer it, and is refused; so is a table that
// holds rows already: every row has a tally of the count's, by its number.
const KeyIndex& lookupIndexOf(const RecordTable& players) {
  const KeyIndex* index = players.seekIndex();
  if (!index) throw std::invalid_argument("the players' order keeps no index of full keys");
  if (players.recordCount() != 0) throw std::invalid_argument("the player table is not empty");
  return *index;
}

// The width a tally of an N field is held to: the field's, and no more than
// the nine digits that a tally's 32 bits always hold.
size_t tallyWidth(const RecordTable& players, int field) {
  return size_t(std::min(players.field(field).width, 9));
}

}  // namespace

GameAccumulator::GameAccumulator(RecordTable& players, bool part)
    : players_(players),
      lookup_(std::make_unique<Lookup>(lookupIndexOf(players), *this)),
      gamesWidth_(tallyWidth(players, kGames)),
      sumWidth_(tallyWidth(players, kSum)),
      part_(part) {}

GameAccumulator::~GameAccumulator() = default;

unsigned playerPart(const char* name, unsigned parts) {
  // The name's 25 bytes with the bit that tells A-Z from a-z set: two names
  // of one key differ only there. Mixed by multiplication, the high bits
  // taken, scaled to the parts (below 1: part 0).
  uint64_t words[4] = {};
  std::memcpy(words, name, kKeyWidth);
  uint64_t hash = 0;
  for (uint64_t word : words) hash = (hash ^ (word | 0x2020202020202020)) * 0x9E3779B97F4A7C15;
  return unsigned(((hash >> 32) * parts) >> 32);
}

// The count of White's side of a game and of Black's, as a failure names
// them: by the line of this definition and the one after it. The reference
// count of the tests names the same.
const CountPlace kCountPlace{
    .frame = "accumulateGames", .file = __FILE__, .whiteLine = __LINE__, .blackLine = __LINE__ + 1};

void GameAccumulator::countGame(const GameRecord& game, unsigned sides) {
  const uint64_t number = games_++;
  const ResultRule* rule = ruleFor(game.resultText());
  // Each side's fields, written in its place in the lookup's queue.
  auto queue = [&](bool black) {
    lookup_->sides.push(
        [&](Side& side) {
          const char* name = black ? game.black : game.white;
          lowercaseAscii(name, side.key, kKeyWidth);
          std::memcpy(side.name, name, kKeyWidth);
          side.ownElo = black ? game.blackElo : game.whiteElo;
          side.counted = rule != nullptr;
          side.contribution = !rule   ? 0
                              : black ? game.whiteElo + rule->blackOffset
                                      : game.blackElo + rule->whiteOffset;
          side.line = black ? kCountPlace.blackLine : kCountPlace.whiteLine;
          side.place = 2 * number + (black ? 1 : 0);
        },
        *lookup_);
  };
  if (sides & kWhiteSide) queue(false);
  if (sides & kBlackSide) queue(true);
}

// Counts one side of a game: finds or appends the player's row, then adds
// to Games and Sum, which are kept in the player's tally: a value that does
// not fit leaves the overflow marker, which reads as 0, and its failure is
// kept for later. The seek is left out when the record is known from
// half-way.
void GameAccumulator::countSide(const Side& side, uint32_t record) {
  if (record == 0) {
    players_.seek({side.key, kKeyWidth});
    if (!players_.found()) {
      players_.append();
      players_.put(kPlayer, std::string_view(side.name, kKeyWidth));
      players_.put(kElo, side.ownElo);
      tallies_.emplace_back();
      if (part_) firstSides_.push_back(side.place);
    }
    record = players_.recordNumber();
  }
  Tally& tally = tallies_[record - 1];
  auto add = [&](TallyField& field, int64_t amount, size_t width, int fieldIndex) {
    int64_t value = field.value + amount;
    if (integerFits(value, width)) {
      field = {int32_t(value), FieldState::Number};
    } else {
      field = {0, FieldState::Marker};
      deferred_.push_back({side.place, fieldIndex, side.line});
    }
  };
  add(tally.games, 1, gamesWidth_, kGames);
  if (side.counted) add(tally.sum, side.contribution, sumWidth_, kSum);
}

// Writes each player's Games and Sum into the table as the puts of the
// count would have left them.
void GameAccumulator::writeTallies() {
  for (uint32_t record = 1; record <= tallies_.size(); ++record) {
    players_.go(record);
    const Tally& tally = tallies_[record - 1];
    for (auto [field, index] : {std::pair{&tally.games, kGames}, std::pair{&tally.sum, kSum}}) {
      if (field->state == FieldState::Number) players_.put(index, int64_t(field->value));
      if (field->state == FieldState::Marker) players_.putOverflowMarker(index);
    }
  }
  tallies_.clear();
  tallies_.shrink_to_fit();
}

std::vector<CountFailure> GameAccumulator::finish() {
  lookup_->sides.drain(*lookup_);
  writeTallies();
  return std::move(deferred_);
}

namespace {

// Records a part of a pass over the players takes at least: a thread's
// start costs as much as some thousands of visits.
constexpr uint32_t kRecordsAPart = 16384;

// A record's Kalv: its Sum over its Games. With Games 0 the division raises
// its failure, which only the main thread may: unless `mayRaise`, the
// record is then left to it (none).
std::optional<Number> kalvOf(const RecordView& r, bool mayRaise) {
  const double games = double(r.getNumber(kGames));
  if (games == 0 && !mayRaise) return std::nullopt;
  return Number::ofReal(divide(double(r.getNumber(kSum)), games));
}

// A record's Diff: its Kalv less its Elo.
std::optional<Number> diffOf(const RecordView& r, bool) {
  return Number::ofInteger(r.getNumber(kKalv) - r.getNumber(kElo));
}

// One pass of a field over every record, with what one pass in record
// order shows. The values are put on threads side by side, each over
// records of its own; one that a thread cannot put (it does not fit, or
// its making raises a failure) is left to this thread, which then goes
// through the records in order, looking at the keyboard every kPollEvery
// visits, and puts each left value where it comes: the prompts and the
// looks at the keyboard come as they would, and in the same order.
void eachRecord(RecordTable& players, PlayerField field, uint32_t& visited,
                std::optional<Number> (*valueOf)(const RecordView&, bool)) {
  const uint32_t count = players.recordCount();
  std::vector<uint8_t> left(count);  // by record number - 1
  inParts(count, kRecordsAPart, [&](uint32_t first, uint32_t last) {
    for (uint32_t record = first; record <= last; ++record) {
      const std::optional<Number> value =
          valueOf(RecordView(players, players.recordBytes(record), record), false);
      left[record - 1] = !value || !players.putIn(record, field, *value);
    }
  });
  for (uint32_t record = 1; record <= count; ++record) {
    if (++visited % kPollEvery == 0) pollKeyboard();
    if (!left[record - 1]) continue;
    players.go(record);
    players.put(field, *valueOf(RecordView(players, players.recordBytes(record), record), true));
  }
  players.go(0);  // the end position, where a pass over an order ends
}

}  // namespace

// Each pass visits every row in record order rather than in the active
// order: a visit reads and writes only its own row, and a failure it raises
// names no row, so the order shows nowhere (the prompts are the same texts
// in the same number, and Default does the same to any row), while record
// order reads the table front to back and needs no sorted order.
void computeAchievedRatings(RecordTable& players) {
  KALVORO_TRACE("computeAchievedRatings");
  uint32_t visited = 0;
  KALVORO_AT();
  eachRecord(players, kKalv, visited, kalvOf);
  KALVORO_AT();
  eachRecord(players, kDiff, visited, diffOf);
}

}  // namespace kalvoro
