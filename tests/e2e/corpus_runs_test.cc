// The same bytes on every system: every kept input of the whole-run fuzz
// target (fuzz/corpus/run_paths: a game file and the keys typed) run through
// the Linux program and through kalvoro.exe under Wine, or the web build's
// program under node (KALVORO_E2E_WEB names its kalvoro.js), without a
// terminal. Required: the same standard output, error stream, exit status
// and listing files, but for the differences the Windows mapping of the
// system's errors defines, which kAllowedDifferences lists, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/run_paths_input.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {
namespace {

const char* const kListings[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt",
                                 "kalv-diff.txt"};

// What the Windows program may show in place of the Linux program's text:
// codes of system errors, where POSIX has no number of its own and Windows
// reports the system's. The kept inputs reach no system error (the game file
// opens and reads, every listing is made and written), so none is needed
// yet; a new kept input that needs one adds it here.
struct AllowedDifference {
  std::string linuxText;
  std::string windowsText;
};
const std::vector<AllowedDifference> kAllowedDifferences = {};

std::string asLinuxShowsIt(std::string text) {
  for (const AllowedDifference& d : kAllowedDifferences) {
    for (size_t at = 0; (at = text.find(d.windowsText, at)) != std::string::npos;) {
      text.replace(at, d.windowsText.size(), d.linuxText);
      at += d.linuxText.size();
    }
  }
  return text;
}

struct Observed {
  RunResult result;
  std::vector<std::string> listings;
};

Observed runIn(const RunInput& input, const std::vector<std::string>& command) {
  TempDir dir;
  dir.write("g.pgn", input.game);
  for (const char* f : kListings) dir.write(f, "earlier run");
  RunOptions options;
  options.input = input.keys;
  Observed o{runCommand(dir.path(), command, options), {}};
  for (const char* f : kListings) o.listings.push_back(dir.exists(f) ? dir.read(f) : "<none>");
  return o;
}

std::vector<std::filesystem::path> keptInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const auto& e : std::filesystem::directory_iterator(sourcePath("fuzz/corpus/run_paths"))) {
    inputs.push_back(e.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void expectTheSame(const Observed& onLinux, const Observed& other) {
  EXPECT_EQ(other.result.status, onLinux.result.status);
  EXPECT_EQ(asLinuxShowsIt(other.result.out), onLinux.result.out);
  EXPECT_EQ(asLinuxShowsIt(other.result.err), onLinux.result.err);
  for (size_t i = 0; i < std::size(kListings); ++i) {
    EXPECT_EQ(other.listings[i], onLinux.listings[i]) << kListings[i];
  }
}

TEST(CorpusRuns, TheSameBytesFromTheLinuxAndTheWindowsProgram) {
  if (!underWine()) GTEST_SKIP() << "compares kalvoro.exe under Wine with the Linux program";
  const std::vector<std::filesystem::path> inputs = keptInputs();
  ASSERT_FALSE(inputs.empty());
  // Each input's two runs, one input at a time: Wine programs started side
  // by side were seen to lose their server now and then.
  struct Pair {
    bool decoded = false;
    Observed onLinux, onWindows;
  };
  std::vector<Pair> pairs(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string bytes = readFile(inputs[i].string());
    RunInput input;
    if (!decodeRunInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), input)) {
      continue;
    }
    pairs[i].decoded = true;
    pairs[i].onLinux = runIn(input, linuxProgramCommand({"g.pgn"}));
    // A Windows run is run again only when Wine or the launcher says that
    // the program was not run through, or Wine's own process failed as it
    // exited (wineFailure); each run is in a folder of its own. A run that
    // shows nothing, ends early or hangs is the program's own result and
    // compared as it is. Every retry is logged with its reason.
    for (int attempt = 1;; ++attempt) {
      TempDir reportDir;
      const std::string report = reportDir.file("report");
      ::setenv("KALVORO_LAUNCH_REPORT", windowsPath(report).c_str(), 1);
      pairs[i].onWindows = runIn(input, kalvoroCommand({"g.pgn"}));
      ::unsetenv("KALVORO_LAUNCH_REPORT");
      const std::string reason =
          wineFailure(pairs[i].onWindows.result, reportDir.exists("report") ? readFile(report) : "")
              .reason;
      if (reason.empty() || attempt == 3) break;
      std::fprintf(stderr, "CorpusRuns: %s: Windows run %d again after: %s\n",
                   inputs[i].filename().string().c_str(), attempt + 1, reason.c_str());
    }
  }
  for (size_t n = 0; n < inputs.size(); ++n) {
    if (!pairs[n].decoded) continue;
    SCOPED_TRACE(inputs[n].filename().string());
    expectTheSame(pairs[n].onLinux, pairs[n].onWindows);
  }
}

TEST(CorpusRuns, TheSameBytesFromTheLinuxAndTheWebProgram) {
  const char* web = std::getenv("KALVORO_E2E_WEB");
  if (!web || !*web)
    GTEST_SKIP() << "compares the web build under node (KALVORO_E2E_WEB) with the Linux program";
  const std::vector<std::string> webCommand = {"/usr/bin/env",
                                               "node",
                                               "--no-experimental-fetch",
                                               sourcePath("tests/web/run_in_node.mjs"),
                                               web,
                                               "g.pgn"};
  const std::vector<std::filesystem::path> inputs = keptInputs();
  ASSERT_FALSE(inputs.empty());
  for (const std::filesystem::path& path : inputs) {
    const std::string bytes = readFile(path.string());
    RunInput input;
    if (!decodeRunInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), input))
      continue;
    SCOPED_TRACE(path.filename().string());
    expectTheSame(runIn(input, linuxProgramCommand({"g.pgn"})), runIn(input, webCommand));
  }
}

}  // namespace
}  // namespace kalvoro::testing
