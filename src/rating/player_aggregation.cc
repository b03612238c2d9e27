#include "rating/player_aggregation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_failure.h"
#include "intake/game_table.h"
#include "intake/tag_rules.h"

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

// Eight bytes with A-Z lowercased: a byte whose top bit is clear and whose
// low seven bits lie in 'A'..'Z' gets 0x20. Each byte's sums stay below 0x100,
// so no carry crosses into the next byte.
uint64_t lowercaseWord(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kTops = kOnes * 0x80;
  uint64_t low = x & ~kTops;
  uint64_t fromA = low + kOnes * (0x80 - 'A');
  uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
  uint64_t upper = fromA & ~pastZ & ~x & kTops;
  return x | (upper >> 2);
}

// The player key of a 25-byte name field: A-Z lowercased, a word at a time
// (the streamed count makes two keys a game). `key` may be `name`.
void lowercaseKey(const char* name, char* key) {
  size_t i = 0;
  for (; i + 8 <= kKeyWidth; i += 8) {
    uint64_t word;
    std::memcpy(&word, name + i, 8);
    word = lowercaseWord(word);
    std::memcpy(key + i, &word, 8);
  }
  for (; i < kKeyWidth; ++i) {
    char c = name[i];
    key[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
}

void makeKey(std::string_view name, std::string& key) {
  key.assign(name.substr(0, kKeyWidth));
  key.resize(kKeyWidth, ' ');
  lowercaseKey(key.data(), key.data());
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

// Finds or creates the player's row (`key` is the name's player key) and
// counts one game for it.
void countGame(RecordTable& players, std::string_view name, std::string_view key, int64_t ownElo,
               const ResultRule* rule, int64_t contribution) {
  players.seek(key);
  if (!players.found()) {
    players.append();
    players.put(kPlayer, name);
    players.put(kElo, ownElo);
  }
  players.put(kGames, players.getNumber(kGames) + 1);
  if (rule) players.put(kSum, players.getNumber(kSum) + contribution);
}

// How many games the aggregation reads ahead of the one it counts. The
// players' rows are scattered over memory, so each lookup would wait for
// its index slot and then for the row: a game's index slots are prefetched
// when it is read, its rows half-way to its turn.
constexpr size_t kLookAhead = 16;

// A game as the aggregation needs it, read ahead of its turn.
struct PendingGame {
  std::string white;
  std::string black;
  std::string whiteKey;
  std::string blackKey;
  const ResultRule* rule = nullptr;
  int64_t whiteElo = 0;
  int64_t blackElo = 0;
};

// Reads the current game and starts fetching its players' index slots.
void readGame(const RecordTable& games, const RecordTable& players, PendingGame& game) {
  game.white.assign(games.getText(kWhite));
  game.black.assign(games.getText(kBlack));
  game.rule = ruleFor(games.getText(kResult));
  game.whiteElo = games.getNumber(kWhiteElo);
  game.blackElo = games.getNumber(kBlackElo);
  makeKey(game.white, game.whiteKey);
  makeKey(game.black, game.blackKey);
  players.prefetchSeek(game.whiteKey);
  players.prefetchSeek(game.blackKey);
}

enum class Side { White, Black };

// Counts the game for White, then for Black, with each side's rating
// contribution. `mark` receives the source line of each side before it is
// counted: the pass over all games marks its call-chain frame with it, and
// the streamed count keeps it for a failure that it raises later, so that
// both name the same place.
template <typename Game, typename Mark, typename Count>
void countSides(const Game& game, const Mark& mark, const Count& count) {
  const ResultRule* rule = game.rule;
  mark(__LINE__);
  count(Side::White, rule ? game.blackElo + rule->whiteOffset : 0);
  mark(__LINE__);
  count(Side::Black, rule ? game.whiteElo + rule->blackOffset : 0);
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
      [](const RecordTable& table, OrderKey& key) {
        key.numeric = false;
        makeKey(table.getText(kPlayer), key.text);
      },
      Direction::Ascending);
  return players;
}

void accumulateGames(RecordTable& games, RecordTable& players) {
  KALVORO_TRACE("accumulateGames");
  std::array<PendingGame, kLookAhead> ahead;
  size_t queued = 0;  // games read and not yet counted, from ahead[next % kLookAhead] on
  uint32_t visited = 0;
  for (games.goTop(); queued < kLookAhead && !games.atEnd(); games.skip())
    readGame(games, players, ahead[queued++]);
  for (size_t next = 0; queued > 0; ++next) {
    if (++visited % kPollEvery == 0) {
      KALVORO_AT();
      pollKeyboard();
    }
    if (queued > kLookAhead / 2) {
      const PendingGame& later = ahead[(next + kLookAhead / 2) % kLookAhead];
      players.prefetchSeekRecord(later.whiteKey);
      players.prefetchSeekRecord(later.blackKey);
    }
    PendingGame& game = ahead[next % kLookAhead];
    countSides(
        game, [&](int line) { kalvoroTrace_.at(line); },
        [&](Side side, int64_t contribution) {
          bool white = side == Side::White;
          countGame(players, white ? game.white : game.black, white ? game.whiteKey : game.blackKey,
                    white ? game.whiteElo : game.blackElo, game.rule, contribution);
        });
    --queued;
    if (!games.atEnd()) {
      readGame(games, players, game);
      ++queued;
      games.skip();
    }
  }
  games.close();
}

// A game queued for the streamed count: the record's bytes and numbers,
// both player keys, and the hints of their seeks.
struct QueuedGame {
  GameRecord record;
  char whiteKey[kKeyWidth];
  char blackKey[kKeyWidth];
  RecordTable::SeekHint whiteHint;
  RecordTable::SeekHint blackHint;
  // The players' records as the index held them half-way (0: not known
  // then). A record found stays the key's record: the index keeps the
  // lowest record of a key, and records are only added.
  uint32_t whiteRecord;
  uint32_t blackRecord;
  const ResultRule* rule;
  int64_t whiteElo;
  int64_t blackElo;
};

// The games read ahead of the one counted, as in accumulateGames: a game's
// players' index slots are prefetched when it is queued, their stored keys
// three quarters of the way to its turn, their tallies half-way.
struct GameAccumulator::Ahead {
  std::array<QueuedGame, kLookAhead> games;
  size_t first = 0;  // the oldest game queued
  size_t queued = 0;
};

namespace {

// 10 to the width of an N field (at most 9): the integers whose digits and
// sign fit are those above -limit / 10 and below limit.
int64_t widthLimit(const RecordTable& players, int field) {
  int64_t limit = 1;
  for (int i = 0; i < std::min(players.field(field).width, 9); ++i) limit *= 10;
  return limit;
}

}  // namespace

GameAccumulator::GameAccumulator(RecordTable& players)
    : players_(players),
      ahead_(std::make_unique<Ahead>()),
      gamesLimit_(widthLimit(players, kGames)),
      sumLimit_(widthLimit(players, kSum)) {}

GameAccumulator::~GameAccumulator() = default;

void GameAccumulator::countGame(const GameRecord& game) {
  Ahead& a = *ahead_;
  if (a.queued == kLookAhead) countOldest();
  QueuedGame& queued = a.games[(a.first + a.queued) % kLookAhead];
  queued.record = game;
  queued.rule = ruleFor(game.resultText());
  queued.whiteElo = game.whiteElo;
  queued.blackElo = game.blackElo;
  lowercaseKey(game.white, queued.whiteKey);
  lowercaseKey(game.black, queued.blackKey);
  queued.whiteHint = players_.prepareSeek({queued.whiteKey, kKeyWidth});
  queued.blackHint = players_.prepareSeek({queued.blackKey, kKeyWidth});
  queued.whiteRecord = 0;
  queued.blackRecord = 0;
  ++a.queued;
}

uint32_t GameAccumulator::prefetchTally(std::string_view key, RecordTable::SeekHint hint) const {
  uint32_t record = players_.peekSeek(key, hint);
  if (record == 0 || record > tallies_.size()) return 0;
  __builtin_prefetch(&tallies_[record - 1]);
  return record;
}

void GameAccumulator::countOldest() {
  Ahead& a = *ahead_;
  // Three quarters of the way to its turn a game's stored keys are fetched,
  // their index slots having arrived; half-way its tallies, the keys having
  // arrived in turn.
  if (a.queued > kLookAhead * 3 / 4) {
    const QueuedGame& later = a.games[(a.first + kLookAhead * 3 / 4) % kLookAhead];
    players_.prefetchSeekKey(later.whiteHint);
    players_.prefetchSeekKey(later.blackHint);
  }
  if (a.queued > kLookAhead / 2) {
    QueuedGame& later = a.games[(a.first + kLookAhead / 2) % kLookAhead];
    later.whiteRecord = prefetchTally({later.whiteKey, kKeyWidth}, later.whiteHint);
    later.blackRecord = prefetchTally({later.blackKey, kKeyWidth}, later.blackHint);
  }
  const QueuedGame& game = a.games[a.first];
  countSides(
      game, [this](int line) { line_ = line; },
      [&](Side side, int64_t contribution) {
        bool white = side == Side::White;
        countSide(white ? game.record.whiteText() : game.record.blackText(),
                  {white ? game.whiteKey : game.blackKey, kKeyWidth},
                  white ? game.whiteHint : game.blackHint,
                  white ? game.whiteRecord : game.blackRecord,
                  white ? game.whiteElo : game.blackElo, game.rule != nullptr, contribution);
      });
  a.first = (a.first + 1) % kLookAhead;
  --a.queued;
}

// As countGame counts a side into the table, with Games and Sum kept in the
// player's tally: a value that does not fit leaves the overflow marker,
// which reads as 0, and its failure is kept for later.
// The seek is left out when the record is known from half-way.
void GameAccumulator::countSide(std::string_view name, std::string_view key,
                                RecordTable::SeekHint hint, uint32_t record, int64_t ownElo,
                                bool counted, int64_t contribution) {
  if (record == 0) {
    players_.seek(key, hint);
    if (!players_.found()) {
      players_.append();
      players_.put(kPlayer, name);
      players_.put(kElo, ownElo);
      tallies_.emplace_back();
    }
    record = players_.recordNumber();
  }
  Tally& tally = tallies_[record - 1];
  auto add = [&](TallyField& field, int64_t amount, int64_t limit, int fieldIndex) {
    int64_t value = field.value + amount;
    if (value < limit && value > -limit / 10) {
      field = {int32_t(value), FieldState::Number};
    } else {
      field = {0, FieldState::Marker};
      deferred_.push_back({fieldIndex, line_});
    }
  };
  add(tally.games, 1, gamesLimit_, kGames);
  if (counted) add(tally.sum, contribution, sumLimit_, kSum);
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

// Traced as the pass over all games, whose place each failure names.
void GameAccumulator::raiseDeferredFailures() {
  while (ahead_->queued > 0) countOldest();
  writeTallies();
  KALVORO_TRACE("accumulateGames");
  for (const DeferredFailure& d : deferred_) {
    kalvoroTrace_.at(d.line);
    RunFailure failure = dataWidthFailure(players_.field(d.field).name);
    raiseFailure(failure);
  }
  deferred_.clear();
}

// Each pass visits every row in record order rather than in the active
// order: a visit reads and writes only its own row, and a failure it raises
// names no row, so the order shows nowhere (the prompts are the same texts
// in the same number, and Default does the same to any row), while record
// order reads the table front to back and needs no sorted order.
void computeAchievedRatings(RecordTable& players) {
  KALVORO_TRACE("computeAchievedRatings");
  uint32_t visited = 0;
  auto eachRow = [&](auto&& action) {
    for (uint32_t record = 1; record <= players.recordCount(); ++record) {
      players.go(record);
      if (++visited % kPollEvery == 0) pollKeyboard();
      action();
    }
    players.go(0);  // the end position, where a pass over an order ends
  };
  KALVORO_AT();
  eachRow([&] {
    double sum = double(players.getNumber(kSum));
    double games = double(players.getNumber(kGames));
    players.put(kKalv, divide(sum, games));
  });
  KALVORO_AT();
  eachRow([&] { players.put(kDiff, players.getNumber(kKalv) - players.getNumber(kElo)); });
}

}  // namespace kalvoro
