// Intake speed on a large game file named by KALVORO_BENCH_FILE (made by
// scripts/gen_pgn.py; scripts/bench_intake.sh runs this against wc -l).
// Intake: runIntake with every line to the tag rules, into the game table of
// the game being read, on a console without a terminal; StreamedIntake: the
// same as a run reads, only the lines a rule can match to the rules. IntakeLoop and
// MarkedIntakeLoop: runIntake with an action that does nearly nothing, on every line or on the
// marked lines. LineReader and MarkedLineReader: the line reader alone, every line or the marked
// lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "console/console.h"
#include "intake/crlf_line_reader.h"
#include "intake/game_table.h"
#include "intake/intake.h"
#include "intake/tag_rules.h"
#include "support/fake_terminal.h"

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
  uint64_t games = 0;
  for (auto _ : state) {
    games = 0;
    GameTable table([&games](const GameRecord&) { ++games; });
    lines = runIntake(path, [&table](std::string_view line) { applyTagRules(table, line); });
    table.finish();
  }
  uninstallConsole();
  state.counters["lines"] = double(lines);
  state.counters["games"] = double(games);
}
BENCHMARK(BM_Intake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StreamedIntake(benchmark::State& state) {
  const std::string path = benchFile();
  installConsole(std::make_unique<FakeTerminal>());
  uint64_t lines = 0;
  uint64_t games = 0;
  for (auto _ : state) {
    games = 0;
    GameTable table([&games](const GameRecord&) { ++games; });
    lines = runIntake(
        path, [&table](std::string_view line) { applyTagRules(table, line); }, &tagLineMarker());
    table.finish();
  }
  uninstallConsole();
  state.counters["lines"] = double(lines);
  state.counters["games"] = double(games);
}
BENCHMARK(BM_StreamedIntake)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_MarkedIntakeLoop(benchmark::State& state) {
  const std::string path = benchFile();
  installConsole(std::make_unique<FakeTerminal>());
  uint64_t lines = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    lines = runIntake(
        path, [&bytes](std::string_view line) { bytes += line.size(); }, &tagLineMarker());
  }
  benchmark::DoNotOptimize(bytes);
  uninstallConsole();
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_MarkedIntakeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_MarkedLineReader(benchmark::State& state) {
  const std::string path = benchFile();
  uint64_t lines = 0;
  for (auto _ : state) {
    CrlfLineReader reader(openForReading(path).source);
    std::string_view line;
    uint64_t passed = 0;
    lines = 0;
    while (reader.nextMarkedLine(tagLineMarker(), line, passed) == LineStatus::Line)
      lines += passed + 1;
    lines += passed;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_MarkedLineReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kalvoro

BENCHMARK_MAIN();
