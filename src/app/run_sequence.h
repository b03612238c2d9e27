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
// How a streamed run uses the machine: its intake's split, and the parts
// its count is split into by player (each a thread).
struct RunShape {
  SplitShape intake;
  unsigned countParts = 1;
};
// The shape for a process that may run on `processors` processors.
RunShape runShapeFor(unsigned processors);

// The streamed run's pass with the shape given (tests split its intake into
// tiny ranges and its count into many parts).
GamePass streamedPass(const RunShape& shape);
// The run with the games handed over by `pass`.
int runSequence(const std::optional<std::string>& parameter, const GamePass& pass);

}  // namespace kalvoro
