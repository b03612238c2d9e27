// The split intake against the intake on one thread: on every input, with
// ranges from one byte up and any number of workers, the same count of
// lines, the same games in the same order, the same console and error
// stream, prompts and their answers, read errors and Quit included.
#include "intake/split_intake.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/run_exit.h"
#include "intake/intake.h"
#include "support/fake_console.h"
#include "support/test_sources.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;
using testing::PlacedSource;

struct Observed {
  uint64_t count = 0;
  std::vector<std::string> games;
  std::string shown;
  std::string errors;
  int exitStatus = -1;  // -1: the intake returned
};

std::string textOf(const GameRecord& game) {
  return std::string(game.whiteText()) + "|" + std::string(game.blackText()) + "|" +
         std::string(game.resultText()) + "|" + std::to_string(game.whiteElo) + "|" +
         std::to_string(game.blackElo);
}

Observed run(const std::string& bytes, const SplitShape& shape, const std::string& keys,
             const std::function<void(PlacedSource&)>& prepare = {}) {
  FakeConsole fake;
  fake.keys() = keys;
  Observed seen;
  auto opener = [&](const std::string&) -> OpenResult {
    auto source = std::make_unique<PlacedSource>(bytes);
    if (prepare) prepare(*source);
    return {std::move(source), 0};
  };
  try {
    seen.count = readGames(
        "games.pgn", [&](const GameRecord& game) { seen.games.push_back(textOf(game)); }, opener,
        shape);
  } catch (const RunExit& exit) {
    seen.exitStatus = exit.status;
  }
  seen.shown = fake.shown();
  seen.errors = fake.errors();
  return seen;
}

// The games handed over are compared when the intake returns: after Quit
// nothing of them is seen, and the split hands a range's games over at its
// end, after the prompts of its lines.
void expectSame(const Observed& split, const Observed& one, const std::string& what) {
  EXPECT_EQ(split.count, one.count) << what;
  if (one.exitStatus == -1) {
    EXPECT_EQ(split.games, one.games) << what;
  }
  EXPECT_EQ(split.shown, one.shown) << what;
  EXPECT_EQ(split.errors, one.errors) << what;
  EXPECT_EQ(split.exitStatus, one.exitStatus) << what;
}

// Tag lines of the five rules and others, ratings too wide for their field,
// a tag in the middle of a line, move text, blank and long lines, and line
// ends of every kind: CR LF mostly, a lone LF or CR, CR CR LF.
std::string randomGames(std::mt19937& random, size_t lines, bool tooWide = true) {
  auto pick = [&](size_t n) { return size_t(random() % n); };
  std::string bytes;
  for (size_t i = 0; i < lines; ++i) {
    switch (pick(12)) {
      case 0:
      case 1:
        bytes += "[White \"Player " + std::to_string(pick(30)) + "\"]";
        break;
      case 2:
        bytes += "[Black \"player " + std::to_string(pick(30)) + "\"]";
        break;
      case 3:
        bytes += std::string("[Result \"") + (pick(3) == 0 ? "1-0" : "1/2-1/2") + "\"]";
        break;
      case 4:
        bytes += "[WhiteElo \"" +
                 std::to_string(tooWide && pick(8) == 0 ? 123456 : 1000 + pick(2000)) + "\"]";
        break;
      case 5:
        bytes += "[BlackElo \"" +
                 std::to_string(tooWide && pick(8) == 0 ? 9999999 : 1000 + pick(2000)) + "\"]";
        break;
      case 6:
        bytes += tooWide ? "x [White \"Mid\"] [BlackElo \"777777\"] y" : "x [White \"Mid\"] y";
        break;
      case 7:
        bytes += "[Black \"" + std::string(pick(400), 'n') + "\"]";
        break;
      case 8:
        bytes += "[Event \"Open\"]";
        break;
      case 9:
        bytes += "";
        break;
      default:
        bytes += "1. e4 e5 2. Nf3 Nc6 1-0";
        break;
    }
    const size_t end = pick(30);
    bytes += end == 0 ? "\n" : end == 1 ? "\r" : end == 2 ? "\r\r\n" : "\r\n";
  }
  return bytes;
}

// workers, range bytes, block bytes, depth
const SplitShape kShapes[] = {
    {1, 1, 1, 1}, {2, 7, 3, 2}, {7, 64, 16, 9}, {3, 200, 64, 1}, {1, 1, 1 << 16, 4},
};

TEST(SplitIntakeTest, EveryInputGivesWhatOneThreadGives) {
  std::mt19937 random(5);
  std::vector<std::string> inputs = {
      "",
      "no line end at all",
      "[White \"A\"]\r\n[WhiteElo \"123456\"]",  // the last line without its CR LF
      "[White \"" + std::string(5000, 'w') + "\"]\r\n[Black \"B\"]\r\n",  // longer than ranges
      std::string(3000, 'x'),
      "\r\n\r\n\n\r\r\n[White \"A\"]\r\n",
  };
  for (int i = 0; i < 12; ++i) inputs.push_back(randomGames(random, 20 + random() % 300));
  const std::string answers[] = {std::string(2000, 'd'), "q", "ddq"};
  for (size_t input = 0; input < inputs.size(); ++input) {
    for (const std::string& keys : answers) {
      const Observed one = run(inputs[input], {}, keys);
      for (const SplitShape& shape : kShapes) {
        expectSame(run(inputs[input], shape, keys), one,
                   "input " + std::to_string(input) + " keys " + keys.substr(0, 3) + " range " +
                       std::to_string(shape.rangeBytes) + " workers " +
                       std::to_string(shape.workers));
      }
    }
  }
}

// Progress lines at 100000 and 200000 lines, among tag lines and failures
// next to them, from ranges of a few KiB.
TEST(SplitIntakeTest, ProgressLinesComeWhereOneThreadWritesThem) {
  std::string bytes;
  for (size_t line = 1; line <= 250000; ++line) {
    const bool near = (line >= 99997 && line <= 100003) || (line >= 199998 && line <= 200002);
    if (line % 5000 == 1) {
      bytes += "[White \"W" + std::to_string(line) + "\"]\r\n";
    } else if (line == 100000 || line == 200001 || line == 150000) {
      bytes += "[WhiteElo \"1234567\"]\r\n";
    } else if (near) {
      bytes += "[Black \"B" + std::to_string(line) + "\"]\r\n";
    } else {
      bytes += "1. d4\r\n";
    }
  }
  const std::string keys(10, 'd');
  const Observed one = run(bytes, {}, keys);
  ASSERT_NE(one.shown.find("Processing lines:  200000"), std::string::npos);
  for (const SplitShape& shape : {SplitShape{4, 4096, 1024, 8}, SplitShape{2, 1 << 16, 1 << 12, 3}})
    expectSame(run(bytes, shape, keys), one, "range " + std::to_string(shape.rangeBytes));
}

// A read error at places across the file (within a line, between CR and
// LF, at a range's start), answered with Retry, Default or Quit, once or
// twice: the prompt after the same lines, and what follows the same.
TEST(SplitIntakeTest, AReadErrorComesAfterTheSameLines) {
  std::mt19937 random(9);
  const std::string bytes = randomGames(random, 200, false);
  const std::string answers[] = {"r", "d", "q", "rd", "rr"};
  for (size_t at = 0; at < bytes.size(); at += 37) {
    for (const std::string& keys : answers) {
      for (int times : {1, 2}) {
        auto fail = [&](PlacedSource& source) { source.failAt(at, EIO, times); };
        const std::string what = "at " + std::to_string(at) + " keys " + keys;
        const Observed one = run(bytes, {}, keys + std::string(500, 'd'), fail);
        ASSERT_NE(one.shown.find("Read error"), std::string::npos) << what;
        for (const SplitShape& shape : {SplitShape{3, 37, 16, 4}, SplitShape{1, 1, 1, 2}})
          expectSame(run(bytes, shape, keys + std::string(500, 'd'), fail), one, what);
      }
    }
  }
}

// Ranges planned for a file of one size, read at another: a file cut short
// ends where its bytes end, one that grew is read to its new end.
TEST(SplitIntakeTest, AFileThatChangesSizeEndsWhereItsBytesEnd) {
  std::mt19937 random(13);
  const std::string bytes = randomGames(random, 300);
  const std::string keys(500, 'd');
  const SplitShape shape{3, 64, 32, 4};
  for (size_t planned : {size_t(0), bytes.size() / 3, bytes.size() * 2}) {
    FakeConsole fake;
    fake.keys() = keys;
    std::vector<std::string> games;
    SplitGameLines lines(
        std::make_unique<PlacedSource>(bytes), planned,
        [&](const GameRecord& game) { games.push_back(textOf(game)); }, shape);
    uint64_t count = 0;
    SplitEvent event;
    LineStatus status;
    while ((status = lines.next(count, UINT64_MAX, event)) == LineStatus::Line) lines.apply(event);
    lines.finish();
    EXPECT_EQ(status, LineStatus::End);
    const Observed one = run(bytes, {}, keys);
    EXPECT_EQ(count, one.count) << planned;
    EXPECT_EQ(games, one.games) << planned;
  }
}

// A file cut short while it is read: a read that meets the cut may give
// zero bytes for some of what was cut and the old bytes after them. Only
// the bytes below the size the file has after the reads count: the run ends
// as reading the cut file in order ends.
class CutWhileRead : public PlacedSource {
 public:
  CutWhileRead(std::string bytes, size_t cut) : PlacedSource(zeroed(bytes, cut)), cut_(cut) {}
  std::optional<uint64_t> size() const override { return cut_; }

 private:
  static std::string zeroed(std::string bytes, size_t cut) {
    for (size_t i = cut; i < std::min(bytes.size(), cut + 500); ++i) bytes[i] = '\0';
    return bytes;
  }
  size_t cut_;
};

TEST(SplitIntakeTest, AFileCutShortWhileReadEndsAtItsNewSize) {
  std::mt19937 random(21);
  const std::string bytes = randomGames(random, 400, false);
  const size_t cut = bytes.size() / 2;
  const Observed one = run(bytes.substr(0, cut), {}, "");
  FakeConsole fake;
  std::vector<std::string> games;
  SplitGameLines lines(
      std::make_unique<CutWhileRead>(bytes, cut), bytes.size(),
      [&](const GameRecord& game) { games.push_back(textOf(game)); }, SplitShape{3, 64, 32, 4});
  uint64_t count = 0;
  SplitEvent event;
  while (lines.next(count, UINT64_MAX, event) == LineStatus::Line) lines.apply(event);
  lines.finish();
  EXPECT_EQ(count, one.count);
  EXPECT_EQ(games, one.games);
}

}  // namespace
}  // namespace kalvoro
