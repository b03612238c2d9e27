// GameTable: the game table of a streaming run. It holds the one game being
// read, with the five fields of the table of all games (White C 25, Black
// C 25, Result C 10, WhiteElo N 5, BlackElo N 5) and the same put and get
// rules, so the tag rules fill it exactly as they would fill a record of that
// table. A game is complete when the next White tag line appends the next
// one, or at the end of the file: append and finish hand the complete game
// to the game action and keep nothing of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>

#include "intake/tag_rules.h"
#include "store/character_field.h"
#include "store/number_text.h"

namespace kalvoro {

// One game as its record reads: the C fields' bytes, blank-padded to their
// widths, and the N fields' values (0 when blank or overflowed).
struct GameRecord {
  char white[25];
  char black[25];
  char result[10];
  int64_t whiteElo;
  int64_t blackElo;

  std::string_view whiteText() const { return {white, sizeof white}; }
  std::string_view blackText() const { return {black, sizeof black}; }
  std::string_view resultText() const { return {result, sizeof result}; }
};

using GameAction = std::function<void(const GameRecord& game)>;
// Told of a rating put that does not fit its field, in place of the failure.
using WidthAction = std::function<void(GameField field)>;

// The data-width failure of a rating too wide for its field (Default goes on).
void raiseRatingTooWide(GameField field);

// The field of a put is a template argument: the tag rules put once a tag
// line, and each rule's put is then the few instructions of its own field.
class GameTable {
 public:
  explicit GameTable(GameAction complete) : complete_(std::move(complete)) {}
  // A table that tells `tooWide` of a rating too wide instead of raising the
  // failure: a worker thread's, whose failures the run's thread raises.
  GameTable(GameAction complete, WidthAction tooWide)
      : complete_(std::move(complete)), tooWide_(std::move(tooWide)) {}

  // The previous game, if any, is complete; a blank game becomes current.
  void append() {
    if (held_) complete_(game_);
    std::memset(game_.white, ' ', sizeof game_.white);
    std::memset(game_.black, ' ', sizeof game_.black);
    std::memset(game_.result, ' ', sizeof game_.result);
    game_.whiteElo = 0;
    game_.blackElo = 0;
    held_ = true;
  }
  // As a record of the table of all games takes them: text cut or padded to
  // the C fields (White, Black, Result), a number that does not fit the N
  // fields (WhiteElo, BlackElo) leaves the overflow marker (read as 0) and
  // raises the data-width failure. Nothing before the first append.
  template <GameField kField>
  void put(std::string_view text) {
    static_assert(kField == kWhite || kField == kBlack || kField == kResult, "a C field");
    if (!held_) return;
    // The branches gcov finds on these lines are the compiler's copy of the
    // text by its length, once in each inlined copy; the tag rule tests put
    // every length, and which copies the end-to-end runs reach depends on
    // when a test stops them. Coverage leaves them out.
    if constexpr (kField == kWhite)
      putCharacterText(std::span(game_.white), text);  // GCOVR_EXCL_BR_LINE
    if constexpr (kField == kBlack)
      putCharacterText(std::span(game_.black), text);  // GCOVR_EXCL_BR_LINE
    if constexpr (kField == kResult)
      putCharacterText(std::span(game_.result), text);  // GCOVR_EXCL_BR_LINE
  }
  template <GameField kField>
  void put(const Number& value) {
    static_assert(kField == kWhiteElo || kField == kBlackElo, "an N field");
    if (!held_) return;
    if (!numberFieldValue(value, kEloWidth, kField == kWhiteElo ? game_.whiteElo : game_.blackElo))
      ratingTooWide(kField);
  }
  // The end of the file: the game being read, if any, is complete.
  void finish();
  // `game` becomes the game being read, as it stands (a game whose lines
  // began in an earlier part of the file).
  void resume(const GameRecord& game) {
    game_ = game;
    held_ = true;
  }

  bool hasGame() const { return held_; }
  const GameRecord& game() const { return game_; }

 private:
  static constexpr size_t kEloWidth = 5;

  // A rating that does not fit: the overflow marker, read as 0, and the
  // data-width failure.
  void ratingTooWide(GameField field);

  GameAction complete_;
  WidthAction tooWide_;  // null: the failure is raised
  GameRecord game_{};
  bool held_ = false;
};

}  // namespace kalvoro
