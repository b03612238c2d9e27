// The program end to end under faults from outside: termination signals in
// the middle of a listing and at a failure prompt, a second run in the same
// directory, running out of memory on a line without end, and a game file
// that grows while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/child_run.h"
#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define KALVORO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVORO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KALVORO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KALVORO_THREAD_SANITIZER 1
#endif
#endif

namespace kalvoro::testing {
namespace {

constexpr size_t kRow = 53;

// Games first to last + 1 of two players each, seen nowhere else: White
// "W" and Black "B" with the game's number in six digits.
std::string uniqueGames(int first, int last) {
  std::string out;
  char buf[96];
  for (int i = first; i < last; ++i) {
    int n =
        std::snprintf(buf, sizeof buf,
                      "[White \"W%06d\"]\r\n[Black \"B%06d\"]\r\n[Result \"1-0\"]\r\n\r\n", i, i);
    out.append(buf, size_t(n));
  }
  return out;
}

const std::string kSmallGames =
    "[White \"Anna\"]\r\n[Black \"Bruno\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"2000\"]\r\n"
    "[BlackElo \"1800\"]\r\n\r\n[White \"Carla\"]\r\n[Black \"Anna\"]\r\n[Result \"0-1\"]\r\n\r\n";

bool isNumberText(std::string_view field) {
  size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (field[i] == '-') ++i;
  return i < field.size() && field.find_first_not_of("0123456789", i) == std::string_view::npos;
}

// The player names of a listing file, trimmed, after checking that it is
// whole rows of the listing's form followed by the end mark.
std::vector<std::string> listingNames(const std::string& bytes) {
  std::vector<std::string> names;
  if (bytes.size() % kRow != 1 || bytes.back() != '\x1a') {
    ADD_FAILURE() << "not whole rows and the end mark: " << bytes.size() << " bytes";
    return names;
  }
  for (size_t at = 0; at + 1 < bytes.size(); at += kRow) {
    std::string_view row = std::string_view(bytes).substr(at, kRow);
    bool valid = row.starts_with("\r\n ") && row[28] == ' ' && row.back() == ' ';
    for (size_t field = 0; field < 4; ++field)
      valid = valid && isNumberText(row.substr(29 + 6 * field, 5));
    if (!valid) {
      ADD_FAILURE() << "bad row at byte " << at;
      return names;
    }
    std::string_view name = row.substr(3, 25);
    names.emplace_back(name.substr(0, name.find_last_not_of(' ') + 1));
  }
  return names;
}

const char* const kListingFiles[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt",
                                     "kalv-diff.txt"};

TEST(FaultTest, TerminationSignalWhileAListingIsWritten) {
  if (underWine()) GTEST_SKIP() << "POSIX termination signals do not reach a Windows program";
  TempDir dir;
  dir.write("big.pgn", uniqueGames(0, 50000));
  RunOptions options;
  options.signalWhenOutputHas = "\r\n B0";  // the first listing's rows have begun
  options.signal = SIGTERM;
  RunResult r = runKalvoro(dir.path(), {"big.pgn"}, options);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(r.err, "");
  // The open listing is closed with its end mark after whole rows.
  std::vector<std::string> names = listingNames(dir.read("kalv-alphab.txt"));
  EXPECT_GT(names.size(), 0u);
  EXPECT_LT(names.size(), 100000u);
  EXPECT_FALSE(dir.exists("kalv-elo.txt"));
}

TEST(FaultTest, TerminationSignalAtAFailurePromptUnderATerminal) {
  if (underWine())
    GTEST_SKIP() << "a pseudo-terminal is no Windows console, and POSIX signals do not reach a "
                    "Windows program";
  TempDir dir;
  dir.write("g.pgn", kSmallGames);
  ASSERT_EQ(::mkdir(dir.file("kalv-elo.txt").c_str(), 0755), 0);  // cannot be created
  PtyOptions options;
  options.stderrToPipe = true;
  options.steps.push_back({"Create error", 100, "", SIGTERM});
  PtyResult r = runUnderPty(dir.path(), {"g.pgn"}, options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.stepsDone, 1u);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(sameModes(r.before, r.after));
  EXPECT_EQ(listingNames(dir.read("kalv-alphab.txt")),
            (std::vector<std::string>{"Anna", "Bruno", "Carla"}));
  EXPECT_FALSE(dir.exists("kalv-kalv.txt"));
}

// The first run is held in its first listing (its console is not read, so
// it blocks with the listing file open); the second run, in the same
// directory, meets the lock on that file.
TEST(FaultTest, SecondRunInTheSameDirectoryIsRefusedTheOpenListing) {
  TempDir dir;
  dir.write("big.pgn", uniqueGames(0, 50000));
  dir.write("small.pgn", kSmallGames);
  ChildRun first(dir.path(), kalvoroCommand({"big.pgn"}));
  ASSERT_TRUE(first.waitForOutput("\r\n B0"));

  RunOptions answer;
  answer.input = "d";  // Default: that listing on the console only
  RunResult second = runKalvoro(dir.path(), {"small.pgn"}, answer);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("Error TERM/2015  Create error: kalv-alphab.txt\r\n(DOS Error 32) "
                            "(Quit, Retry, Default) d"),
            std::string::npos)
      << second.out;
  for (const char* f : {"kalv-elo.txt", "kalv-kalv.txt", "kalv-diff.txt"}) {
    EXPECT_EQ(listingNames(dir.read(f)).size(), 3u) << f;
  }

  RunResult firstDone = first.finish();
  EXPECT_EQ(firstDone.status, 0);
  EXPECT_EQ(firstDone.err, "");
  for (const char* f : kListingFiles) {
    std::vector<std::string> names = listingNames(dir.read(f));
    EXPECT_EQ(names.size(), 100000u) << f;
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).count("Anna"), 0u) << f;
  }
}

TEST(FaultTest, LineWithoutEndBeyondTheMemoryLimit) {
  if (underWine())
    GTEST_SKIP()
        << "an address-space limit is a POSIX resource limit; Wine itself reserves more at start";
  if (underEmulator()) GTEST_SKIP() << "the emulator reserves more address space than the limit";
#ifdef KALVORO_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
#endif
#ifdef KALVORO_THREAD_SANITIZER
  GTEST_SKIP() << "the thread sanitizer reserves more address space than the limit allows";
#endif
  TempDir dir;
  {
    // 300 MB, nearly all of it a hole that reads as NUL bytes; no CR LF.
    int fd = ::open(dir.file("huge.pgn").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string head = "[White \"Anna\"]\n[Black \"Bruno\"]\n";
    ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
    ASSERT_EQ(::ftruncate(fd, 300 << 20), 0);
    ASSERT_EQ(::pwrite(fd, "\r", 1, 150 << 20), 1);
    ::close(fd);
  }
  ChildOptions options;
  options.addressSpaceBytes = size_t(160) << 20;
  ChildRun run(dir.path(), kalvoroCommand({"huge.pgn"}), options);
  RunResult r = run.finish();
  ::unlink(dir.file("huge.pgn").c_str());
  EXPECT_NE(r.status, 0);
  EXPECT_LT(r.status, 128) << "ended by a signal";
  EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
}

// What a run that read the file while it changed listed: whatever part of
// the games it saw, it saw whole lines in file order, so the players listed
// are those of the first games up to some game, and perhaps the White
// player of the next (with a blank Black player, when the file ended
// before its Black line). Returns that number of games.
int expectAPrefixOfTheGames(const TempDir& dir, const RunResult& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> names = listingNames(dir.read("kalv-alphab.txt"));
  std::set<int> whites, blacks;
  int blank = 0;
  for (const std::string& name : names) {
    if (name.empty()) {
      ++blank;
      continue;
    }
    EXPECT_EQ(name.size(), 7u) << name;
    if (name.size() != 7u) return -1;
    (name[0] == 'W' ? whites : blacks).insert(std::stoi(name.substr(1)));
  }
  const int games = int(blacks.size());
  EXPECT_TRUE(int(whites.size()) == games || int(whites.size()) == games + 1);
  EXPECT_LE(blank, int(whites.size()) - games);
  EXPECT_TRUE(whites.empty() || *whites.rbegin() == int(whites.size()) - 1);  // no gaps
  EXPECT_TRUE(blacks.empty() || *blacks.rbegin() == games - 1);
  for (const char* f : kListingFiles) EXPECT_EQ(dir.read(f).size(), names.size() * kRow + 1) << f;
  return games;
}

// Games are appended while the run reads the file.
TEST(FaultTest, GameFileAppendedToWhileRead) {
  constexpr int kBefore = 30000;
  constexpr int kAfter = 50000;
  TempDir dir;
  dir.write("grow.pgn", uniqueGames(0, kBefore));
  int fd = ::open(dir.file("grow.pgn").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ChildRun run(dir.path(), kalvoroCommand({"grow.pgn"}));
  for (int from = kBefore; from < kAfter; from += 500) {
    std::string batch = uniqueGames(from, from + 500);
    ASSERT_EQ(::write(fd, batch.data(), batch.size()), ssize_t(batch.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(fd);
  int games = expectAPrefixOfTheGames(dir, run.finish());
  EXPECT_GE(games, kBefore);
  EXPECT_LE(games, kAfter);
}

// The file shrinks while the run reads it, in steps, cutting lines in two:
// the run ends where the file ended when it read there, without a failure.
// Long move text between the games makes the reading take long enough for
// the steps to fall into it.
TEST(FaultTest, GameFileTruncatedWhileRead) {
  constexpr int kGames = 20000;
  TempDir dir;
  std::string games;
  const std::string moves = [] {
    std::string line;
    for (int i = 1; i <= 9; ++i) line += std::to_string(i) + ". e4 e5 ";
    std::string text;
    for (int i = 0; i < 40; ++i) text += line + "\r\n";
    return text + "\r\n";
  }();
  for (int i = 0; i < kGames; ++i) games += uniqueGames(i, i + 1) + moves;
  dir.write("shrink.pgn", games);
  ChildRun run(dir.path(), kalvoroCommand({"shrink.pgn"}));
  for (size_t size = games.size(); size > games.size() / 16; size -= games.size() / 64) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_EQ(::truncate(dir.file("shrink.pgn").c_str(), off_t(size - 3)), 0);
  }
  EXPECT_LE(expectAPrefixOfTheGames(dir, run.finish()), kGames);
}

}  // namespace
}  // namespace kalvoro::testing
