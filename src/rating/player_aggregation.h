// Player aggregation: the games are counted in file order as they stream in
// from intake; each finds or creates its players' rows (looked up by the
// lowercased 25-byte name through the order "Ordine_Alfabetico"), counts the
// game and adds the rating contribution; then Kalv (Sum / Games, rounded)
// and Diff (Kalv - Elo).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/block_allocator.h"
#include "store/record_table.h"

namespace kalvoro {

// Field indices of the player table, in its field order.
enum PlayerField { kPlayer = 0, kGames, kSum, kElo, kKalv, kDiff };

// The empty player table with its lookup order active: Player C 25, Games N 5,
// Sum N 9, Elo N 5, Kalv N 5, Diff N 5.
std::unique_ptr<RecordTable> createPlayerTable();

// Test seam: the player tables made while it is on have Games N 2 and Sum
// N 5, so that a small file overflows them as otherwise only a file of a
// hundred thousand games does. Off in a run.
void setNarrowCountFieldsForTesting(bool on);

// The player key of a name: its 25-byte field form, A-Z lowercased.
std::string playerKey(std::string_view name);

// Where a failure of the count is raised, as the call chain names it: the
// frame "accumulateGames" at the line of White's side or of Black's.
struct CountPlace {
  const char* frame;
  const char* file;
  int whiteLine;
  int blackLine;
};
extern const CountPlace kCountPlace;

struct GameRecord;

// A Games or Sum that did not fit, kept by the count to be raised later.
struct CountFailure {
  uint64_t side;  // the side's place: twice the game's, plus 1 for Black
  int field;
  int line;  // the line of the side being counted (kCountPlace)
};

// The count may be split by player: part p of n counts the sides of the
// players whose key gives p (the same for every name of one key), and sees
// every game, in game order.
unsigned playerPart(const char* name, unsigned parts);

// The sides of a game a count takes.
enum CountedSides : unsigned { kWhiteSide = 1, kBlackSide = 2, kBothSides = 3 };

// The count: each side of a complete game is queued and counted a few sides
// later (time for its player's index slot and tally to reach the cache,
// PlayerLookup), and nothing of the game is kept. Games and Sum are kept as
// numbers in a tally per player while the games stream in, and written into
// the table when they are all counted. A Games or Sum that does not fit
// keeps its overflow marker, as Default leaves it, and its failure is kept
// to be raised after intake, in game order, where a pass over all games
// would raise it. The kept failures are few: a field overflows at most once
// in some thousands of a player's games.
class GameAccumulator {
 public:
  // `players` is an empty player table with its lookup order active
  // (createPlayerTable); std::invalid_argument for any other. A part of a
  // split count (`part`) keeps each player's first side's place
  // (firstSides); the count of every game has no use for it.
  explicit GameAccumulator(RecordTable& players, bool part = false);
  ~GameAccumulator();
  GameAccumulator(const GameAccumulator&) = delete;
  GameAccumulator& operator=(const GameAccumulator&) = delete;

  // The game's sides of this count (both, unless the count is split).
  void countGame(const GameRecord& game, unsigned sides = kBothSides);
  // Games of none of this part's players: they only move the count of games on.
  void passGames(uint64_t count) { games_ += count; }
  // Counts the games still queued and writes Games and Sum into the table;
  // gives the kept failures, in game order. Nothing is counted after it.
  std::vector<CountFailure> finish();
  // A part's, after finish: each player's first side's place, by record
  // number - 1.
  const std::vector<uint64_t>& firstSides() const { return firstSides_; }

 private:
  // What a put into an N field has left there: nothing yet (blank), a
  // number, or the overflow marker (read as 0).
  enum class FieldState : char { Blank, Number, Marker };
  struct TallyField {
    int32_t value = 0;  // as the field reads (a Games or Sum that fits its field fits here)
    FieldState state = FieldState::Blank;
  };
  struct Tally {
    TallyField games;
    TallyField sum;
  };
  struct Side;
  struct Lookup;
  // Counts a side at its turn: `record` is its player's, or 0 to seek it.
  void countSide(const Side& side, uint32_t record);
  void writeTallies();

  RecordTable& players_;
  std::unique_ptr<Lookup> lookup_;
  size_t gamesWidth_;  // the N fields' widths, as tallyWidth holds them
  size_t sumWidth_;
  BlockVector<Tally> tallies_;  // by record number - 1
  const bool part_;
  std::vector<uint64_t>
      firstSides_;      // a part's, by record number - 1: the player's first side's place
  uint64_t games_ = 0;  // the games given, counted or queued
  std::vector<CountFailure> deferred_;
};

// Kalv, then Diff, for every player.
void computeAchievedRatings(RecordTable& players);

}  // namespace kalvoro
