// The program end to end without a terminal: standard output is the console,
// standard input the keyboard, and every byte is checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::readFile;
using testing::runCommand;
using testing::runKalvoro;
using testing::RunOptions;
using testing::RunResult;
using testing::sourcePath;
using testing::TempDir;
using testing::toCrlf;
using testing::underWine;

// The order matters: the worked example pairs these names by index with its expected listings, and
// kSummary prints them in the same order.
const char* const kListingFiles[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt",
                                     "kalv-diff.txt"};

// Expected as the tail of the console output whenever a run reaches its end, even if one listing
// failed and was answered with Default.
const std::string kSummary =
    "\r\n" + std::string(52, '-') +
    "\r\nThe following files has been written:\r\n\r\nkalv-alphab.txt\r\nkalv-elo.txt\r\n"
    "kalv-kalv.txt\r\nkalv-diff.txt\r\n\r\n";

// The harness closes standard input after these keys unless closeInput is cleared, so a prompt
// that outlasts them meets the end of the keyboard.
RunOptions keysIn(const std::string& keys) {
  RunOptions options;
  options.input = keys;
  return options;
}

// Keys that arrive while standard input stays open to the end of the run.
RunOptions openKeyboard(const std::string& keys) {
  RunOptions options = keysIn(keys);
  options.closeInput = false;
  return options;
}

// One listing line is 53 bytes: CR LF, a space, 25 for the name, four numbers of a space and 5
// columns each, and a last space. The size checks below (4 * 53 + 1) rest on this width. The name
// is padded but not cut, so pass at most 25 bytes, and numbers of at most 5 characters.
std::string row(const char* name, int elo, int kalv, int diff, int games) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\r\n %-25s %5d %5d %5d %5d ", name, elo, kalv, diff, games);
  return buf;
}

// An empty rating leaves its tag line out altogether. Every line ends in CR LF, which the program
// needs to see a line at all: the "lf-only" case below yields no players.
std::string game(const std::string& white, const std::string& black, const std::string& result,
                 const std::string& whiteElo, const std::string& blackElo) {
  std::string g = "[Event \"Test\"]\r\n[White \"" + white + "\"]\r\n[Black \"" + black +
                  "\"]\r\n[Result \"" + result + "\"]\r\n";
  if (!whiteElo.empty()) g += "[WhiteElo \"" + whiteElo + "\"]\r\n";
  if (!blackElo.empty()) g += "[BlackElo \"" + blackElo + "\"]\r\n";
  return g + "\r\n1. e4 e5 " + result + "\r\n\r\n";
}

// A win earns the opponent's rating plus 400, a draw the rating itself, a loss the rating minus
// 400, and "*" earns 0 but still counts as a game. Anna gets 1800 + 400, 2100 + 400 and 0, so 4700
// / 3 rounds to 1567. Bruno gets 2000 - 400 and 2100, so 3700 / 2 = 1850. Spellings that differ
// only in case are one player, listed under the first spelling and with the first rating met: Anna
// shows 2000, not 2010 or 2020.
const std::string kWorkedExample = game("Anna", "Bruno", "1-0", "2000", "1800") +
                                   game("bruno", "Carla", "1/2-1/2", "1850", "2100") +
                                   game("Carla", "ANNA", "0-1", "2100", "2010") +
                                   game("Dario", "Anna", "*", "1900", "2020");

TEST(RunTest, UsageText) {
  const std::string usage =
      "\r\nkalvoro.exe 1.08 - achieved ratings from a PGN game collection, free software"
      "\r\n\r\nsyntax: kalvoro filename.pgn\r\n\r\nexample: kalvoro alpha.pgn\r\n\r\n";
  // Arguments that start with two slashes do not count as a file name, so all three argument lists
  // amount to none.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"//x"}, {"//a", "//b"}}) {
    TempDir dir;
    RunResult r = runKalvoro(dir.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
  }
}

TEST(RunTest, FileNotFound) {
  TempDir dir;
  dir.write(".hidden.pgn", kWorkedExample);
  ASSERT_EQ(::mkdir(dir.file("folder.pgn").c_str(), 0755), 0);
  // All of these give the same message: the hidden file holds valid games and is still not found,
  // and "f*" matches nothing but the directory. Status stays 0, since this is an answer to the
  // user and not a failure.
  for (std::string name : {"", "missing.pgn", "folder.pgn", ".hidden.pgn", "*.txt", "f*"}) {
    RunResult r = runKalvoro(dir.path(), {name});
    EXPECT_EQ(r.status, 0) << name << ", error stream: " << r.err;
    EXPECT_EQ(r.out, "\r\nFile not found!\r\n") << name;
    EXPECT_FALSE(dir.exists("kalv-alphab.txt")) << name;
  }
}

TEST(RunTest, WorkedExampleGivesTheFourListingsExactly) {
  TempDir dir;
  dir.write("games.pgn", kWorkedExample);
  dir.write("kalv-elo.txt", std::string(5000, 'o'));  // an old, longer file is cut
  dir.write("other.pgn", "[White \"Nobody\"]\r\n");
  // The switch is skipped and the first plain name is the game file. The second name is ignored,
  // which shows in "Nobody" being absent from every listing.
  RunResult r = runKalvoro(dir.path(), {"//switch", "games.pgn", "other.pgn"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string anna = row("Anna", 2000, 1567, -433, 3);
  const std::string bruno = row("Bruno", 1800, 1850, 50, 2);
  const std::string carla = row("Carla", 2100, 1730, -370, 2);
  const std::string dario = row("Dario", 1900, 0, -1900, 1);
  // By name, then by rating, achieved rating and difference, the last three from high to low. The
  // last two orders coincide here: 1850, 1730, 1567, 0 and 50, -370, -433, -1900.
  const std::string listings[] = {anna + bruno + carla + dario, carla + anna + dario + bruno,
                                  bruno + carla + anna + dario, bruno + carla + anna + dario};
  std::string console;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dir.read(kListingFiles[i]), listings[i] + "\x1a") << kListingFiles[i];
    // On the console a listing ends in CR LF, where the file has the end mark 0x1A.
    console += listings[i] + "\r\n";
  }
  EXPECT_EQ(r.out, console + kSummary);
  // Checks row() against a literal, because a wrong width in the helper would otherwise shift
  // every expectation built from it.
  EXPECT_EQ(anna, "\r\n Anna                       2000  1567  -433     3 ");
}

TEST(RunTest, NamesWithBytesAbove127SortAsUnsignedBytesOnEveryMachine) {
  // Bytes above 127 sort after every ASCII byte and only ASCII letters fold:
  // whatever the signedness of char where the program was built.
  TempDir dir;
  // The two spellings of \x82tienne fold to one player with (2200 + 2100) / 2 = 2150. "Zoe"
  // precedes "zo\x82" because 'e' is below 0x82; compared as signed bytes the order would turn
  // round. The literal "\x9a" is split from "ber" since b and e are hex digits and would join the
  // escape.
  dir.write("games.pgn", game("\x82tienne", "Zoe", "1-0", "2000", "1800") +
                             game("\xe1lvaro", "\x82TIENNE", "0-1", "1700", "2010") +
                             game("zo\x82", "\xe1LVARO", "1/2-1/2", "1600", "1710") +
                             game("\x9a"
                                  "ber",
                                  "\xff", "1-0", "1500", "1400"));
  RunResult r = runKalvoro(dir.path(), {"games.pgn"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("kalv-alphab.txt"),
            row("Zoe", 1800, 1600, -200, 1) + row("zo\x82", 1600, 1710, 110, 1) +
                row("\x82tienne", 2000, 2150, 150, 2) +
                row("\x9a"
                    "ber",
                    1500, 1800, 300, 1) +
                row("\xe1lvaro", 1700, 1605, -95, 2) + row("\xff", 1400, 1100, -300, 1) + "\x1a");
}

TEST(RunTest, FilesWithoutPlayersGiveEndMarksOnly) {
  struct Case {
    const char* name;
    std::string content;
  };
  // A line counts only once its CR LF has arrived, so the unfinished White line names nobody. The
  // last content starts with a NUL, hence the explicit length of 11.
  const Case cases[] = {
      {"empty", ""},
      {"lf-only", "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n"},
      {"no-final-crlf", "[Event \"x\"]\r\n[White \"A\"]"},
      {"garbage", std::string("\0\x1a\xff[Whit\r\r\n", 11)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("g.pgn", c.content);
    RunResult r = runKalvoro(dir.path(), {"g.pgn"});
    EXPECT_EQ(r.status, 0) << c.name;
    // One CR LF for each of the four empty listings, then the usual summary.
    EXPECT_EQ(r.out, "\r\n\r\n\r\n\r\n" + kSummary) << c.name;
    for (const char* f : kListingFiles) EXPECT_EQ(dir.read(f), "\x1a") << c.name << " " << f;
  }
}

TEST(RunTest, RatingTooWideAnsweredFromTheKeyboard) {
  const std::string games = game("Wide", "Narrow", "1-0", "123456", "2000");
  const std::string prompt = "Error DBFNTX/1021  Data width error: WHITEELO (Quit, Default) ";
  {
    TempDir dir;
    dir.write("g.pgn", games);
    RunResult r = runKalvoro(dir.path(), {"g.pgn"}, keysIn("d"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, prompt.size() + 1), prompt + "d");
    // Default stores 0 for the rating that did not fit. Narrow's loss is then worth 0 - 400 =
    // -400, while Wide still gets 2000 + 400.
    EXPECT_EQ(dir.read("kalv-alphab.txt"),
              row("Narrow", 2000, -400, -2400, 1) + row("Wide", 0, 2400, 2400, 1) + "\x1a");
    EXPECT_EQ(r.out.substr(r.out.size() - kSummary.size()), kSummary);
  }
  for (std::string keys : {"q", "", "x"}) {  // Quit, or the keyboard ending first
    TempDir dir;
    dir.write("g.pgn", games);
    dir.write("kalv-alphab.txt", "earlier run");
    RunResult r = runKalvoro(dir.path(), {"g.pgn"}, keysIn(keys));
    EXPECT_EQ(r.status, 1);
    // The comparison serves as a length of 1 or 0: only "q" is echoed. "x" is no answer to this
    // prompt, so it leaves no trace and the keyboard ends as with no keys.
    EXPECT_EQ(r.out, prompt + keys.substr(0, keys == "q"));
    const std::string head = "\r\nError DBFNTX/1021  Data width error: WHITEELO\r\nCalled from ";
    EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
    EXPECT_NE(r.err.find("\r\nCalled from main("), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 2), "  ");
    // The failure arises while games are read, before any listing is opened, so results of an
    // earlier run survive.
    EXPECT_EQ(dir.read("kalv-alphab.txt"), "earlier run");
    EXPECT_FALSE(dir.exists("kalv-elo.txt"));
  }
}

TEST(RunTest, ListingThatCannotBeCreated) {
  TempDir dir;
  dir.write("g.pgn", kWorkedExample);
  // A directory under the listing's name makes creation fail on every attempt, so Retry must bring
  // the same prompt again.
  ASSERT_EQ(::mkdir(dir.file("kalv-elo.txt").c_str(), 0755), 0);
  RunResult r = runKalvoro(dir.path(), {"g.pgn"}, keysIn("rd"));
  EXPECT_EQ(r.status, 0);
  const std::string prompt =
      "Error TERM/2015  Create error: kalv-elo.txt\r\n(DOS Error 5) (Quit, Retry, Default) ";
  // After Default the rows still go to the console; Carla comes first because this is the listing
  // by rating.
  EXPECT_NE(r.out.find(prompt + "r" + prompt + "d" + row("Carla", 2100, 1730, -370, 2)),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("kalv-kalv.txt").size(), 4 * 53 + 1u);
  EXPECT_EQ(r.out.substr(r.out.size() - kSummary.size()), kSummary);

  RunResult quit = runKalvoro(dir.path(), {"g.pgn"}, keysIn("q"));
  EXPECT_EQ(quit.status, 1);
  EXPECT_NE(quit.err.find("Create error: kalv-elo.txt (DOS Error 5)\r\nCalled from "),
            std::string::npos);
  EXPECT_EQ(dir.read("kalv-alphab.txt").size(), 4 * 53 + 1u);  // closed before the failure
}

TEST(RunTest, FullDeviceListingIsReportedAndRemoved) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  if (underWine()) {
    GTEST_SKIP() << "Wine cannot delete a link to /dev/full (error 87); the Windows cases "
                    "fill a small file system instead";
  }
  TempDir dir;
  dir.write("g.pgn", kWorkedExample);
  // Opening /dev/full succeeds and writing to it fails for lack of space, which the program
  // reports as DOS error 112. Unlike a create error, this prompt offers no Retry.
  ASSERT_EQ(::symlink("/dev/full", dir.file("kalv-kalv.txt").c_str()), 0);
  RunResult r = runKalvoro(dir.path(), {"g.pgn"}, keysIn("d"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(
                "Error TERM/2016  Write error: kalv-kalv.txt\r\n(DOS Error 112) (Quit, Default) d"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(dir.exists("kalv-kalv.txt"));
  EXPECT_EQ(dir.read("kalv-diff.txt").size(), 4 * 53 + 1u);
}

// A device is never locked: a lock on it is the machine's, and another
// process's (here the test's own) must not fail the runs that write to it.
TEST(RunTest, ListingThatIsADeviceIsWrittenWhileAnotherProcessLocksIt) {
  if (underWine()) GTEST_SKIP() << "Wine's programs open the Windows NUL device, never locked";
  // A flock belongs to the open file description, so this one conflicts with any lock the program
  // takes through its own open. O_CLOEXEC keeps the descriptor from being inherited by the
  // program.
  int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "another process holds a lock on /dev/null";
  for (int run = 0; run < 2; ++run) {
    TempDir dir;
    dir.write("g.pgn", kWorkedExample);
    ASSERT_EQ(::symlink("/dev/null", dir.file("kalv-elo.txt").c_str()), 0);
    RunResult r = runKalvoro(dir.path(), {"g.pgn"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Create error"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("kalv-diff.txt").size(), 4 * 53 + 1u);
  }
  ::close(held);
}

TEST(RunTest, GameFileThatPassesTheTestButCannotBeOpened) {
  TempDir dir;
  dir.write("g.pgn", kWorkedExample);
  dir.write("kalv-alphab.txt", "earlier run");
  // The system's own error for a name with wildcards: POSIX finds no such
  // file, Windows calls the name invalid.
  const std::string code = underWine() ? "123" : "2";
  const std::string prompt =
      "Error BASE/2010  Open error: *.pgn\r\n(DOS Error " + code + ") (Quit, Retry, Default) ";
  // The existence test expands the pattern and finds g.pgn, but the open takes "*.pgn" literally.
  // Quit has to run first: the Default run below overwrites the earlier listing that this one must
  // leave alone.
  RunResult quit = runKalvoro(dir.path(), {"*.pgn"}, keysIn("q"));
  EXPECT_EQ(quit.status, 1);
  EXPECT_EQ(quit.out, prompt + "q");
  EXPECT_EQ(dir.read("kalv-alphab.txt"), "earlier run");

  RunResult def = runKalvoro(dir.path(), {"*.pgn"}, keysIn("rd"));
  EXPECT_EQ(def.status, 0);
  // Default goes on without a game file, giving the same output as an empty one.
  EXPECT_EQ(def.out, prompt + "r" + prompt + "d" + "\r\n\r\n\r\n\r\n" + kSummary);
  EXPECT_EQ(dir.read("kalv-alphab.txt"), "\x1a");
}

TEST(RunTest, CancelFromTheKeyboardBeforeAnyListing) {
  TempDir dir;
  dir.write("g.pgn", kWorkedExample);
  // Escape followed by c or C is how a terminal sends Alt+C. The literals are split because c is a
  // hex digit. One directory serves both runs, as a cancelled run writes no listing.
  for (std::string keys : {"\x1b"
                           "c",
                           "\x1b"
                           "C"}) {
    RunResult r = runKalvoro(dir.path(), {"g.pgn"}, keysIn(keys));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, 29), "\r\nCancelled at: runSequence (") << r.err;
    EXPECT_NE(r.err.find(") in run_sequence.cc\r\nmain ("), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 9), "main.cc\r\n") << r.err;
    EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
  }
}

TEST(RunTest, StandardInputThatNeverEndsDoesNotStopARunWithoutFailures) {
  TempDir dir;
  dir.write("g.pgn", kWorkedExample);
  // The keys neither cancel nor answer anything; a program that waited for the end of its input
  // would hang here.
  RunResult r = runKalvoro(dir.path(), {"g.pgn"}, openKeyboard("zz"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - kSummary.size()), kSummary);
}

// The harness itself: keys the program ends without reading (far more
// than a pipe holds) cost the test nothing, and the program starts with
// SIGPIPE's default action, as from a shell.
TEST(RunTest, KeysLeftUnreadAndTheProgramsOwnSigpipe) {
  TempDir dir;
  RunOptions options;
  options.input = std::string(4 << 20, 'y');
  RunResult r = runKalvoro(dir.path(), {}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("syntax: kalvoro filename.pgn"), std::string::npos);
  if (underWine()) return;
  RunResult status =
      testing::runCommand(dir.path(), {"/bin/sh", "-c", "grep SigIgn: /proc/self/status"});
  ASSERT_EQ(status.out.substr(0, 7), "SigIgn:") << status.out;
  // SigIgn is a hex mask in which signal n has bit n - 1, so SIGPIPE (13) is 0x1000. The line
  // describes grep itself, but ignored signals stay ignored across fork and exec, so it shows what
  // the harness handed to the shell.
  const unsigned long long ignored = std::stoull(status.out.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << status.out;
}

// twic0920: 2,245 games; the distinct player keys (first 25 bytes of the
// White and Black values, A-Z lowercased) were counted with a separate script.
TEST(RunTest, RealCollectionReadInFull) {
  std::string pgn = readFile(sourcePath("../shared/pgn/chess__assets_twic0920.pgn"));
  if (pgn.empty()) GTEST_SKIP() << "shared game collections not present";
  TempDir dir;
  // The conversion is essential, since lines ending in LF alone would give no players.
  dir.write("twic.pgn", toCrlf(pgn));
  RunResult r = runKalvoro(dir.path(), {"twic.pgn"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string alphab = dir.read("kalv-alphab.txt");
  // Whole rows of 53 bytes plus the end mark leave a remainder of 1; only then does the division
  // below count players.
  ASSERT_EQ(alphab.size() % 53, 1u);
  EXPECT_EQ(alphab.size() / 53, size_t(937));
  // The four listings hold the same rows in different orders, so their sizes must match.
  for (const char* f : kListingFiles) EXPECT_EQ(dir.read(f).size(), alphab.size());
}

}  // namespace
}  // namespace kalvoro
