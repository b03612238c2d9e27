// Intake speed on a large game file named by KALVORO_BENCH_FILE (made by
// scripts/gen_pgn.py; scripts/bench_intake.sh runs this against wc -l).
// Intake: runIntake with the tag rules into a fresh game table, on a console
// without a terminal. IntakeLoop: runIntake with an action that does nearly
// nothing. LineReader: the line reader alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "console/console.h"
#include "console/fake_terminal.h"
#include "intake/crlf_line_reader.h"
#include "intake/intake.h"
#include "intake/tag_rules.h"

namespace kalvoro {
namespace {

std::string benchFile() {
  const char* name = std::getenv("KALVORO_BENCH_FILE");
  return name ? name : "";
}

void BM_Intake(benchmark::State& state) {
  const std::string path = benchFile();
  installConsole(std::make_unique<FakeTerminal>());
  uint64_t lines = 0;
  uint32_t games = 0;
  for (auto _ : state) {
    std::unique_ptr<RecordTable> table = createGameTable();
    lines = runIntake(path, [&table](std::string_view line) { applyTagRules(*table, line); });
    games = table->recordCount();
    table->close();
  }
  uninstallConsole();
  state.counters["lines"] = double(lines);
  state.counters["games"] = games;
}
BENCHMARK(BM_Intake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IntakeLoop(benchmark::State& state) {
  const std::string path = benchFile();
  installConsole(std::make_unique<FakeTerminal>());
  uint64_t lines = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    lines = runIntake(path, [&bytes](std::string_view line) { bytes += line.size(); });
  }
  benchmark::DoNotOptimize(bytes);
  uninstallConsole();
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_IntakeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineReader(benchmark::State& state) {
  const std::string path = benchFile();
  uint64_t lines = 0;
  for (auto _ : state) {
    CrlfLineReader reader(openForReading(path).source);
    std::string_view line;
    lines = 0;
    while (reader.nextLine(line) == LineStatus::Line) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kalvoro

BENCHMARK_MAIN();
