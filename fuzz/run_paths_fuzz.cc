// Fuzz target: the whole run in memory on arbitrary game-file bytes and
// arbitrary answers to the failure prompts, once as it streams and once by
// the reference path (a game table of all games, then the aggregation pass).
// Required: the same console bytes, error-stream bytes, exit status and
// bytes of the four listing files (each run finds the same earlier ones).
//
// Input: byte 0 chooses the console (bit 0: a 25 x 80 terminal, else none);
// byte 1 is the count of answer bytes that follow; each answer byte is a
// raw key when its top bit is set (the low seven bits), else "q" for one in
// five values and "d" otherwise. The rest is the game file, where the bytes
// 0xFF 0xFE, two bytes of a count n and a byte of a length L stand for the L
// bytes that follow repeated n times (up to 2 MB in all): so that a player's
// 100000th game or a Sum of ten digits, which the aggregation reports only
// after intake, is in reach of small inputs.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "support/reference_pass.h"

namespace {

using kalvoro::testing::RunOutcome;

// The runs work in a directory of this process's own, since the listings go
// to the current directory; the fuzzer's own files stay where it was started.
std::string workDir;
std::string startDir;

void writeAll(const char* name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string expand(const uint8_t* p, const uint8_t* end) {
  constexpr size_t kLimit = 2 << 20;
  std::string out;
  while (p < end) {
    if (end - p >= 5 && p[0] == 0xFF && p[1] == 0xFE && size_t(end - p - 5) >= p[4]) {
      size_t times = size_t(p[2]) << 8 | p[3];
      std::string_view unit(reinterpret_cast<const char*>(p) + 5, p[4]);
      for (size_t i = 0; i < times && out.size() + unit.size() <= kLimit; ++i) out += unit;
      p += 5 + p[4];
    } else {
      out += char(*p++);
    }
  }
  return out;
}

RunOutcome run(bool terminal, const std::string& keys, const kalvoro::GamePass* pass) {
  for (const char* f : kalvoro::testing::kListingNames) writeAll(f, "earlier run");
  return kalvoro::testing::runInProcess("g.pgn", keys, terminal, pass);
}

void differ(const char* what) {
  std::fprintf(stderr, "streamed and reference runs differ in %s\n", what);
  if (::chdir(startDir.c_str()) != 0) std::perror("chdir");
  std::abort();
}

}  // namespace

// Removes the work directory and what the runs left in it.
static void removeWorkDir() {
  for (const char* f :
       {"g.pgn", "kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt", "kalv-diff.txt"}) {
    std::remove((workDir + "/" + f).c_str());
  }
  ::rmdir(workDir.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/kalvoro_run_paths_XXXXXX";
  char start[4096];
  if (!::mkdtemp(dir) || !::getcwd(start, sizeof start)) std::abort();
  workDir = dir;
  startDir = start;
  std::atexit(removeWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  bool terminal = data[0] & 1;
  size_t answers = std::min<size_t>(data[1], size - 2);
  std::string keys;
  for (size_t i = 0; i < answers; ++i) {
    uint8_t b = data[2 + i];
    keys += (b & 0x80) ? char(b & 0x7F) : (b % 5 == 0 ? 'q' : 'd');
  }
  if (::chdir(workDir.c_str()) != 0) std::abort();
  writeAll("g.pgn", expand(data + 2 + answers, data + size));

  RunOutcome streamed = run(terminal, keys, nullptr);
  kalvoro::GamePass reference = kalvoro::testing::referencePass();
  RunOutcome expected = run(terminal, keys, &reference);
  if (streamed.status != expected.status) differ("exit status");
  if (streamed.console != expected.console) differ("console bytes");
  if (streamed.errors != expected.errors) differ("error-stream bytes");
  if (streamed.listings != expected.listings) differ("listing files");
  if (::chdir(startDir.c_str()) != 0) std::abort();
  return 0;
}
