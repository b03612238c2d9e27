// The same bytes on both systems: every kept input of the whole-run fuzz
// target (fuzz/corpus/run_paths: a game file and the keys typed) run through
// the Linux program and through kalvoro.exe under Wine, without a terminal.
// Required: the same standard output, error stream, exit status and listing
// files, but for the differences the Windows mapping of the system's errors
// defines, which kAllowedDifferences lists, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(CorpusRuns, TheSameBytesFromTheLinuxAndTheWindowsProgram) {
  if (!underWine()) GTEST_SKIP() << "compares kalvoro.exe under Wine with the Linux program";
  std::vector<std::filesystem::path> inputs;
  for (const auto& e : std::filesystem::directory_iterator(sourcePath("fuzz/corpus/run_paths"))) {
    inputs.push_back(e.path());
  }
  std::sort(inputs.begin(), inputs.end());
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
    // Wine's own client may lose its server connection when many
    // programs start at once; such a run says so, or shows nothing at all
    // where the Linux program showed something, and is run again (a fault
    // of the program itself shows on every try).
    for (int attempt = 0; attempt < 3; ++attempt) {
      pairs[i].onWindows = runIn(input, kalvoroCommand({"g.pgn"}));
      const RunResult& r = pairs[i].onWindows.result;
      const bool wineLost =
          r.err.find("wine client error") != std::string::npos ||
          (r.out.empty() && r.err.empty() && !pairs[i].onLinux.result.out.empty());
      if (!wineLost) break;
    }
  }
  for (size_t n = 0; n < inputs.size(); ++n) {
    if (!pairs[n].decoded) continue;
    SCOPED_TRACE(inputs[n].filename().string());
    const Observed& onLinux = pairs[n].onLinux;
    const Observed& onWindows = pairs[n].onWindows;
    EXPECT_EQ(onWindows.result.status, onLinux.result.status);
    EXPECT_EQ(asLinuxShowsIt(onWindows.result.out), onLinux.result.out);
    EXPECT_EQ(asLinuxShowsIt(onWindows.result.err), onLinux.result.err);
    for (size_t i = 0; i < std::size(kListings); ++i) {
      EXPECT_EQ(onWindows.listings[i], onLinux.listings[i]) << kListings[i];
    }
  }
}

}  // namespace
}  // namespace kalvoro::testing
