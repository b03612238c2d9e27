// Console output on a terminal: a listing of 300,000 lines of 53 bytes, as
// the output channel writes them (CR LF before each line), shown through the
// terminal screen (grid model, glyphs, wraps) against the bare cost of
// handing the same bytes to the device. The device discards what it gets.
#include <benchmark/benchmark.h>

#include <string>

#include "console/terminal_screen.h"
#include "platform/terminal.h"

namespace kalvoro {
namespace {

constexpr int kLines = 300000;

class NullTerminal : public Terminal {
 public:
  explicit NullTerminal(bool utf8) : utf8_(utf8) {}
  bool hasGrid() const override { return true; }
  int rows() const override { return 50; }
  int cols() const override { return 80; }
  bool utf8() const override { return utf8_; }
  void writeDevice(std::string_view bytes) override { sent += bytes.size(); }
  void writeErrorStream(std::string_view) override {}
  bool errorIsConsole() const override { return false; }
  ReadStatus readKeyboard(std::string&, int) override { return ReadStatus::End; }
  int takeSignal() override { return 0; }
  void setMouseReporting(bool) override {}
  size_t sent = 0;

 private:
  bool utf8_;
};

std::string listingLine(int i) {
  std::string line = "\r\nPlayer " + std::to_string(i) + " M\x81ller";
  line.resize(55, ' ');
  line.replace(30, 25, " 2100  2150    50      12");
  return line;
}

void BM_BytesToDevice(benchmark::State& state) {
  NullTerminal terminal(true);
  std::string buffer;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      buffer += listingLine(i);
      if (buffer.size() >= 1 << 16) terminal.writeDevice(buffer), buffer.clear();
    }
    terminal.writeDevice(buffer);
    buffer.clear();
  }
  benchmark::DoNotOptimize(terminal.sent);
}
BENCHMARK(BM_BytesToDevice)->Unit(benchmark::kMillisecond);

void BM_TerminalScreen(benchmark::State& state) {
  NullTerminal terminal(state.range(0) != 0);
  TerminalScreen screen(terminal);
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) screen.write(listingLine(i));
    screen.flush();
  }
  benchmark::DoNotOptimize(terminal.sent);
}
BENCHMARK(BM_TerminalScreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvoro
BENCHMARK_MAIN();
