#include "app/run_sequence.h"

#include <algorithm>
#include <memory>

#include "console/call_chain.h"
#include "console/console.h"
#include "intake/game_table.h"
#include "intake/intake.h"
#include "intake/tag_rules.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/threads.h"
#include "rating/game_count.h"
#include "rating/player_aggregation.h"
#include "report/listings.h"

namespace kalvoro {

namespace {

void writeUsage() {
  writeLine({"kalvoro.exe 1.08 - achieved ratings from a PGN game collection, free software"});
  writeLine({});
  writeLine({"syntax: kalvoro filename.pgn"});
  writeLine({});
  writeLine({"example: kalvoro alpha.pgn"});
  writeLine({});
  writeLine({});
}

void writeSummary() {
  writeLine({std::string(52, '-')});
  writeLine({"The following files has been written:"});
  writeLine({});
  writeLine({"kalv-alphab.txt"});
  writeLine({"kalv-elo.txt"});
  writeLine({"kalv-kalv.txt"});
  writeLine({"kalv-diff.txt"});
  writeLine({});
  writeLine({});
}

}  // namespace

int runSequence(const std::optional<std::string>& parameter, const GamePass& pass) {
  KALVORO_TRACE("runSequence");
  clearScreen();
  if (!parameter) {
    writeUsage();
    return 0;
  }
  const std::string& name = *parameter;  // code page 437
  if (!fileTestPasses(utf8FromCp437(name))) {
    writeLine({"File not found!"});
    writeLine({});
    return 0;
  }

  KALVORO_AT();
  pollKeyboard();
  KALVORO_AT();
  pass.readGames(name, createPlayerTable());

  KALVORO_AT();
  pollKeyboard();
  KALVORO_AT();
  std::unique_ptr<RecordTable> players = pass.countGames();
  KALVORO_AT();
  pollKeyboard();
  ListingOrders listingOrders = startListings(*players);
  computeAchievedRatings(*players);

  KALVORO_AT();
  pollKeyboard();
  writeListings(*players, std::move(listingOrders));

  players->close();
  players.reset();
  writeSummary();
  return 0;
}

RunShape runShapeFor(unsigned processors) {
  // A count part a third of the processors, up to 8, from 6 on: the count
  // of a side is a few lookups, the intake of its lines a scan of some
  // hundred bytes; the intake takes the rest.
  RunShape shape;
  shape.countParts = processors >= 6 ? std::min(8u, processors / 3) : 1;
  shape.intake = splitShapeFor(processors - (shape.countParts - 1));
  shape.countWay = countWayFor(processors);
  return shape;
}

GamePass streamedPass(const RunShape& shape) {
  // Each complete game goes to the count, which counts it while intake
  // reads on, and ends within intake. (The branches gcov finds on the lines
  // that hand the count's end from one step to the next, and on the steps'
  // closures that copy it, are the shared and unique pointers' own: whether
  // one held anything before, whether the process has threads. Coverage
  // leaves them out.)
  auto counted = std::make_shared<CountedGames>();
  return GamePass{
      [counted, shape](const std::string& name,
                       std::unique_ptr<RecordTable> players) {  // GCOVR_EXCL_BR_LINE
        std::unique_ptr<GameCount> count =
            startCount(std::move(players), shape.countWay, shape.countParts);
        readGames(
            name, [&count](const GameRecord& game) { count->add(game); }, openForReading,
            shape.intake);
        *counted = count->finish();  // GCOVR_EXCL_BR_LINE
      },
      [counted] {  // GCOVR_EXCL_BR_LINE
        raiseCountFailures(*counted);
        return std::move(counted->players);
      },
  };
}

int runSequence(const std::optional<std::string>& parameter) {
  return runSequence(parameter, streamedPass(runShapeFor(processorCount())));
}

}  // namespace kalvoro
