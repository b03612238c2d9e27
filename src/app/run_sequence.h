// The run from the command line to the closing summary: clear the console,
// usage text or "File not found!", intake, aggregation, the four listings,
// the summary. Returns the exit status; Quit, a cancel key and a termination
// signal end it early through RunExit.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "intake/split_intake.h"
#include "store/record_table.h"

namespace kalvoro {

// How the games reach the player table: intake, which may count each game
// as soon as it is complete, then what is left of the aggregation pass.
struct GamePass {
  std::function<void(const std::string& name, RecordTable& players)> readGames;
  std::function<void(RecordTable& players)> countGames;
};

// The run as it streams: a game is counted when it is complete, and the
// aggregation's failures are raised after intake, in game order. Intake is
// split as the machine's processors allow.
int runSequence(const std::optional<std::string>& parameter);
// The streamed run's pass with its intake split as `shape` says (tests
// split it into tiny ranges on many threads).
GamePass streamedPass(const SplitShape& shape);
// The run with the games handed over by `pass`.
int runSequence(const std::optional<std::string>& parameter, const GamePass& pass);

}  // namespace kalvoro
