// The run's straightforward path, kept as the reference that the streamed
// run must not be told apart from: intake hands every line to the tag rules
// as defined, which fill a game table of all games, then referenceCount walks it in file
// order as the count is defined, with the table's plain seek and nothing
// read ahead. runInProcess runs either path on a fake console in the current
// directory and collects everything observable. Header-only, so that the
// tests and the fuzz target that compare the two paths share it.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/run_sequence.h"
#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_exit.h"
#include "intake/game_table.h"
#include "intake/intake.h"
#include "intake/tag_rules.h"
#include "rating/player_aggregation.h"
#include "support/fake_terminal.h"
#include "support/tag_rules_as_defined.h"

namespace kalvoro::testing {

// The result rules: the trimmed result (leading blanks, tabs, CR and LF
// removed, trailing blanks) against "1-0", "1/2-1/2", "0-1" in turn; each
// gives White and Black the opponent's rating plus an offset.
inline bool referenceResult(std::string_view result, int& whiteOffset, int& blackOffset) {
  size_t first = result.find_first_not_of(" \t\r\n");
  std::string_view trimmed = first == std::string_view::npos ? "" : result.substr(first);
  trimmed = trimmed.substr(0, trimmed.find_last_not_of(' ') + 1);
  if (trimmed == "1-0")
    whiteOffset = 400, blackOffset = -400;
  else if (trimmed == "1/2-1/2")
    whiteOffset = 0, blackOffset = 0;
  else if (trimmed == "0-1")
    whiteOffset = -400, blackOffset = 400;
  else
    return false;
  return true;
}

// The player key: the name as a 25-byte field holds it, A-Z lowercased.
inline std::string referenceKey(std::string_view name) {
  std::string key(name.substr(0, 25));
  key.resize(25, ' ');
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return key;
}

// Counts every game of the table for White, then Black: seek the player's
// key; append the row with the name and rating when not found; Games + 1,
// and Sum + the contribution when the result is one of the three. A failure
// names the place the program's count names. Closes the game table.
inline void referenceCount(RecordTable& games, RecordTable& players) {
  TracedScope frame(kCountPlace.frame, kCountPlace.file, kCountPlace.whiteLine);
  for (games.goTop(); !games.atEnd(); games.skip()) {
    const std::string white(games.getText(kWhite));
    const std::string black(games.getText(kBlack));
    const int64_t whiteElo = games.getNumber(kWhiteElo);
    const int64_t blackElo = games.getNumber(kBlackElo);
    int whiteOffset = 0, blackOffset = 0;
    const bool counted = referenceResult(games.getText(kResult), whiteOffset, blackOffset);
    auto countSide = [&](const std::string& name, int64_t elo, int64_t contribution) {
      players.seek(referenceKey(name));
      if (!players.found()) {
        players.append();
        players.put(kPlayer, name);
        players.put(kElo, elo);
      }
      players.put(kGames, players.getNumber(kGames) + 1);
      if (counted) players.put(kSum, players.getNumber(kSum) + contribution);
    };
    frame.at(kCountPlace.whiteLine);
    countSide(white, whiteElo, blackElo + whiteOffset);
    frame.at(kCountPlace.blackLine);
    countSide(black, blackElo, whiteElo + blackOffset);
  }
  games.close();
}

inline GamePass referencePass() {
  struct Tables {
    std::unique_ptr<RecordTable> games;
    std::unique_ptr<RecordTable> players;
  };
  auto tables = std::make_shared<Tables>();
  return GamePass{
      [tables](const std::string& name, std::unique_ptr<RecordTable> players) {
        tables->players = std::move(players);
        tables->games = createGameTable();
        RecordTable& table = *tables->games;
        runIntake(name, [&table](std::string_view line) { applyRulesAsDefined(table, line); });
      },
      [tables] {
        referenceCount(*tables->games, *tables->players);
        tables->games.reset();
        return std::move(tables->players);
      },
  };
}

inline constexpr const char* kListingNames[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt",
                                                "kalv-diff.txt"};

// Everything a run leaves observable.
struct RunOutcome {
  int status = 0;
  std::string console;   // the bytes sent to the console device
  std::string errors;    // the error stream
  std::string listings;  // each listing file's name and bytes ("<none>" when absent)
};

inline std::string fileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<none>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fake terminal that hands over what it received when the console drops
// it, after the console's last bytes (the mirror closed, the terminal
// restored).
class CapturingTerminal : public FakeTerminal {
 public:
  CapturingTerminal(int rows, int cols, RunOutcome& outcome)
      : FakeTerminal(rows, cols), outcome_(outcome) {}
  ~CapturingTerminal() override {
    outcome_.console = device;
    outcome_.errors = errors;
  }
  CapturingTerminal(const CapturingTerminal&) = delete;
  CapturingTerminal& operator=(const CapturingTerminal&) = delete;

 private:
  RunOutcome& outcome_;
};

// Runs the game file `name` in the current directory as main runs it, on a
// fake console (a 25 x 80 terminal or none) with `keys` typed ahead: the
// streamed run, or with `pass` the run it hands the games to.
inline RunOutcome runInProcess(const std::string& name, const std::string& keys, bool terminal,
                               const GamePass* pass = nullptr) {
  RunOutcome outcome;
  auto fake = std::make_unique<CapturingTerminal>(terminal ? 25 : 0, terminal ? 80 : 0, outcome);
  fake->input = keys;
  installConsole(std::move(fake));
  {
    KALVORO_TRACE("main");
    try {
      KALVORO_AT();
      outcome.status = pass ? runSequence(name, *pass) : runSequence(name);
    } catch (const RunExit& exit) {
      outcome.status = exit.status;
    }
  }
  uninstallConsole();
  for (const char* f : kListingNames)
    outcome.listings += std::string(f) + ":" + fileBytes(f) + "\n";
  return outcome;
}

}  // namespace kalvoro::testing
