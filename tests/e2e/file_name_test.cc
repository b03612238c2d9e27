// Game-file names end to end: a name reaches the file system with the
// characters it was given, controls included, although the console shows
// those bytes as code page 437 glyphs.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::runKalvoro;
using testing::RunResult;
using testing::TempDir;
using testing::underWine;

const std::string kGame = "[White \"Anna\"]\r\n[Black \"Bruno\"]\r\n[Result \"1-0\"]\r\n\r\n";
const std::string kAnna = "\r\n Anna                          0   400   400     1 ";

TEST(FileNameTest, NamesWithControlsAndAccentsAreFoundAndRead) {
  for (const char* name : {"tab\tname.pgn", "del\x7Fname.pgn", "bell\x07.pgn", "M\xC3\xBCller.pgn",
                           "\xC3\xA4\t.pgn"}) {
    TempDir dir;
    dir.write(name, kGame);
    RunResult r = runKalvoro(dir.path(), {name});
    const std::string asGiven = cp437FromUtf8(name);
    if (underWine() && asGiven.find_first_of("\t\x07") != std::string::npos) {
      // Windows names hold no controls below 32. Wine's search still finds
      // the Linux file; the open refuses the name (123, invalid name).
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_EQ(r.out, "Error BASE/2010  Open error: " + asGiven +
                           "\r\n(DOS Error 123) (Quit, Retry, Default) ")
          << name;
      EXPECT_FALSE(dir.exists("kalv-alphab.txt")) << name;
      continue;
    }
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(dir.read("kalv-alphab.txt").substr(0, kAnna.size()), kAnna) << name;
  }
}

}  // namespace
}  // namespace kalvoro
