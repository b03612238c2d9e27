// Fuzz target: the whole run in memory on arbitrary game-file bytes and
// arbitrary answers to the failure prompts, once as it streams, once as it
// streams with its intake split into tiny ranges on many threads and its
// count into parts, and once
// by the reference path (a game table of all games, then the aggregation
// pass).
// Required: the same console bytes, error-stream bytes, exit status and
// bytes of the four listing files (each run finds the same earlier ones).
//
// Input: see run_paths_input.h (the console, the count fields' widths, the
// answers, the game file with repeats).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/block_memory.h"
#include "rating/player_aggregation.h"
#include "run_paths_input.h"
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
  // The heap as the program sets it up at its start.
  kalvoro::keepFreedHeapMemory();
  // In memory where the system has a tmpfs there: every execution writes the
  // game file and the listings twice.
  char shm[] = "/dev/shm/kalvoro_run_paths_XXXXXX";
  char tmp[] = "/tmp/kalvoro_run_paths_XXXXXX";
  char* dir = ::mkdtemp(shm) ? shm : tmp;
  char start[4096];
  if ((dir == tmp && !::mkdtemp(tmp)) || !::getcwd(start, sizeof start)) std::abort();
  workDir = dir;
  startDir = start;
  std::atexit(removeWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kalvoro::testing::RunInput input;
  if (!kalvoro::testing::decodeRunInput(data, size, input)) return 0;
  if (::chdir(workDir.c_str()) != 0) std::abort();
  writeAll("g.pgn", input.game);
  kalvoro::setNarrowCountFieldsForTesting(input.narrowCounts);
  const bool terminal = input.terminal;
  const std::string& keys = input.keys;

  RunOutcome streamed = run(terminal, keys, nullptr);
  kalvoro::GamePass reference = kalvoro::testing::referencePass();
  RunOutcome expected = run(terminal, keys, &reference);
  if (streamed.status != expected.status) differ("exit status");
  if (streamed.console != expected.console) differ("console bytes");
  if (streamed.errors != expected.errors) differ("error-stream bytes");
  if (streamed.listings != expected.listings) differ("listing files");
  // The intake split into ranges of a few reads of a few bytes, on many
  // threads, and the count into parts (their sizes drawn from the input's).
  kalvoro::GamePass split =
      kalvoro::streamedPass({{6, 1 + size % 89, 1 + size % 17, 8}, unsigned(1 + size % 4)});
  RunOutcome tiny = run(terminal, keys, &split);
  if (tiny.status != expected.status) differ("exit status, tiny ranges");
  if (tiny.console != expected.console) differ("console bytes, tiny ranges");
  if (tiny.errors != expected.errors) differ("error-stream bytes, tiny ranges");
  if (tiny.listings != expected.listings) differ("listing files, tiny ranges");
  kalvoro::setNarrowCountFieldsForTesting(false);
  if (::chdir(startDir.c_str()) != 0) std::abort();
  return 0;
}
