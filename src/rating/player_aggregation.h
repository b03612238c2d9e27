// Player aggregation: one pass over the games in file order finds or creates
// each player's row (looked up by the lowercased 25-byte name through the
// order "Ordine_Alfabetico"), counts the game and adds the rating
// contribution; then Kalv (Sum / Games, rounded) and Diff (Kalv - Elo).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "store/record_table.h"

namespace kalvoro {

// Field indices of the player table, in its field order.
enum PlayerField { kPlayer = 0, kGames, kSum, kElo, kKalv, kDiff };

// The empty player table with its lookup order active: Player C 25, Games N 5,
// Sum N 9, Elo N 5, Kalv N 5, Diff N 5.
std::unique_ptr<RecordTable> createPlayerTable();

// The player key of a name: its 25-byte field form, A-Z lowercased.
std::string playerKey(std::string_view name);

// Counts every game for its two players; closes the game table at the end.
void accumulateGames(RecordTable& games, RecordTable& players);

// Kalv, then Diff, for every player.
void computeAchievedRatings(RecordTable& players);

}  // namespace kalvoro
