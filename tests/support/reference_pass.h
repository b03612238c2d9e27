// The run's straightforward path, kept as the reference that the streamed
// run must not be told apart from: intake fills a game table of all games,
// then the aggregation pass walks it in file order. runInProcess runs either
// path on a fake console in the current directory and collects everything
// observable. Header-only, so that the tests and the fuzz target that
// compare the two paths share it.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/run_sequence.h"
#include "console/call_chain.h"
#include "console/console.h"
#include "console/fake_terminal.h"
#include "console/run_exit.h"
#include "intake/intake.h"
#include "intake/tag_rules.h"
#include "rating/player_aggregation.h"

namespace kalvoro::testing {

inline GamePass referencePass() {
  auto games = std::make_shared<std::unique_ptr<RecordTable>>();
  return GamePass{
      [games](const std::string& name, RecordTable&) {
        *games = createGameTable();
        RecordTable& table = **games;
        runIntake(name, [&table](std::string_view line) { applyTagRules(table, line); });
      },
      [games](RecordTable& players) {
        accumulateGames(**games, players);
        games->reset();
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
