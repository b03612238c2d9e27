// The run from the command line to the closing summary: clear the console,
// usage text or "File not found!", intake, aggregation, the four listings,
// the summary. Returns the exit status; Quit, a cancel key and a termination
// signal end it early through RunExit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "intake/split_intake.h"
#include "rating/game_count.h"
#include "store/record_table.h"

namespace kalvoro {

// How the games reach the player table: intake, which takes the empty
// table and may count each game as soon as it is complete, then what is
// left of the aggregation pass, which gives the table back.
struct GamePass {
  std::function<void(const std::string& name, std::unique_ptr<RecordTable> players)> readGames;
  std::function<std::unique_ptr<RecordTable>()> countGames;
};

// The run as it streams: a game is counted when it is complete, and the
// aggregation's failures are raised after intake, in game order. Intake is
// split as the machine's processors allow.
int runSequence(const std::optional<std::string>& parameter);
// How a streamed run uses the machine: its intake's split, the parts its
// count is split into by player (each a thread), and the count's way.
struct RunShape {
  SplitShape intake;
  unsigned countParts = 1;
  CountWay countWay = CountWay::Threads;
};
// The shape for a process that may run on `processors` processors.
RunShape runShapeFor(unsigned processors);

// The streamed run's pass with the shape given (tests split its intake into
// tiny ranges and its count into many parts).
GamePass streamedPass(const RunShape& shape);
// The run with the games handed over by `pass`.
int runSequence(const std::optional<std::string>& parameter, const GamePass& pass);

}  // namespace kalvoro
