// The Windows program end to end under Wine, in the cases only Windows has:
// the command line as one text split by the program itself (started with
// exact command lines through launch.exe), the directory search with its
// attributes and wildcards, names that mean something else to Windows
// (drive letters, UNC paths, devices, streams), files shared or held by
// another process, and a full disk. Every case compares exact bytes; each
// also checks that the run touched nothing in its directory beyond the
// listings.
//
// Runs only when KALVORO_E2E_EXE names kalvoro.exe (scripts/windows_e2e.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {
namespace {

namespace fs = std::filesystem;

const char* const kListingFiles[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt",
                                     "kalv-diff.txt"};

const std::string kUsage =
    "\r\nkalvoro.exe 1.08 - achieved ratings from a PGN game collection, free software"
    "\r\n\r\nsyntax: kalvoro filename.pgn\r\n\r\nexample: kalvoro alpha.pgn\r\n\r\n";
const std::string kNotFound = "\r\nFile not found!\r\n";
const std::string kSummary =
    "\r\n" + std::string(52, '-') +
    "\r\nThe following files has been written:\r\n\r\nkalv-alphab.txt\r\nkalv-elo.txt\r\n"
    "kalv-kalv.txt\r\nkalv-diff.txt\r\n\r\n";

std::string row(const std::string& name, int elo, int kalv, int diff, int games) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "\r\n %-25s %5d %5d %5d %5d ", name.c_str(), elo, kalv, diff,
                games);
  return buf;
}

// A game file whose one rated game names the file: White is `id` (rated
// 2000, wins), Black is "Opponent" (1800), so the listings show which file
// the run read.
std::string gameFile(const std::string& id) {
  return "[White \"" + id +
         "\"]\r\n[Black \"Opponent\"]\r\n[Result \"1-0\"]\r\n"
         "[WhiteElo \"2000\"]\r\n[BlackElo \"1800\"]\r\n\r\n1. e4 1-0\r\n\r\n";
}

RunOptions keysIn(const std::string& keys) {
  RunOptions options;
  options.input = keys;
  options.timeoutSeconds = 60;
  return options;
}

// Starts kalvoro.exe with exactly `commandLine` (UTF-8), program name included.
RunResult runCommandLine(const std::string& dir, const std::string& commandLine,
                         const RunOptions& options = {}) {
  return runRetryingUnstartedWine(dir, kalvoroCommandLine(commandLine), options, commandLine);
}

// Starts kalvoro.exe with `commandLine` while another process holds `name`
// open for reading with the share mode `share` ("r", "w", "rw", "-": none).
RunResult runHolding(const std::string& dir, const std::string& share, const std::string& name,
                     const std::string& commandLine, const RunOptions& options = {}) {
  return runRetryingUnstartedWine(
      dir,
      launcherCommand(
          {"hold", share, hexText(name), hexText(windowsExecutable()), hexText(commandLine)}),
      options, "held " + name + ": " + commandLine);
}

// Sets file attributes through the system ("h", "s", "r" and combinations).
void setAttributes(const TempDir& dir, const std::string& name, const std::string& flags) {
  RunResult r = runCommand(dir.path(), launcherCommand({"attributes", flags, hexText(name)}));
  ASSERT_EQ(r.status, 0) << name << ": " << r.err;
}

// What a directory holds, recursively: each entry's path with its size and
// modification time (directories with size 0), to show a run changed nothing.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::error_code ec;
    auto status = e.symlink_status(ec);
    std::string what = fs::is_directory(status) ? "dir" : std::to_string(e.file_size(ec));
    what += " " + std::to_string(fs::last_write_time(e.path(), ec).time_since_epoch().count());
    out[fs::relative(e.path(), dir).string()] = what;
  }
  return out;
}

std::map<std::string, std::string> withoutListings(std::map<std::string, std::string> state) {
  for (const char* f : kListingFiles) state.erase(f);
  return state;
}

// How a case should end.
enum class Outcome {
  Usage,      // the usage text, status 0
  NotFound,   // "File not found!", status 0
  Read,       // the file whose game names `detail` was read: four listings
  Empty,      // the test passed, the file read as empty: four listings without players
  OpenError,  // the test passed, the open failed: the prompt for `detail`, answered Quit
};

struct Expected {
  Outcome outcome;
  std::string detail;  // Read: the White player; OpenError: "name\r\n(DOS Error n)"
};

// Checks a run that was answered "q" at any prompt against `expected`, and
// that its directory holds what it held before (`before`) plus, for a run
// that got through, the four listings.
void checkRun(const std::string& label, const RunResult& r, const Expected& expected,
              const TempDir& dir, const std::map<std::string, std::string>& before) {
  SCOPED_TRACE(label);
  EXPECT_EQ(withoutListings(snapshot(dir.path())), withoutListings(before));
  const bool listings = expected.outcome == Outcome::Read || expected.outcome == Outcome::Empty;
  for (const char* f : kListingFiles) {
    EXPECT_EQ(dir.exists(f), listings) << f;
  }
  switch (expected.outcome) {
    case Outcome::Usage:
    case Outcome::NotFound:
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, expected.outcome == Outcome::Usage ? kUsage : kNotFound);
      EXPECT_EQ(r.err, "");
      break;
    case Outcome::Empty:
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, "\r\n\r\n\r\n\r\n" + kSummary);
      for (const char* f : kListingFiles) EXPECT_EQ(dir.read(f), "\x1a") << f;
      break;
    case Outcome::Read: {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // The game's winner leads the listings by rating, achieved rating and
      // difference; by name, the order depends on the name.
      const std::string first = row(expected.detail, 2000, 2200, 200, 1);
      const std::string second = row("Opponent", 1800, 1600, -200, 1);
      std::string alphab = dir.read("kalv-alphab.txt");
      EXPECT_TRUE(alphab == first + second + "\x1a" || alphab == second + first + "\x1a") << alphab;
      for (const char* f : {"kalv-elo.txt", "kalv-kalv.txt", "kalv-diff.txt"}) {
        EXPECT_EQ(dir.read(f), first + second + "\x1a") << f;
      }
      if (!alphab.empty()) alphab.pop_back();
      const std::string ranked = first + second + "\r\n";
      EXPECT_EQ(r.out, alphab + "\r\n" + ranked + ranked + ranked + kSummary);
      break;
    }
    case Outcome::OpenError: {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out,
                "Error BASE/2010  Open error: " + expected.detail + " (Quit, Retry, Default) q");
      std::string message = expected.detail;
      message.replace(message.find("\r\n"), 2, " ");
      const std::string head = "\r\nError BASE/2010  Open error: " + message + "\r\nCalled from ";
      EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
      break;
    }
  }
}

class WindowsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!underWine()) GTEST_SKIP() << "runs against kalvoro.exe under Wine: scripts/windows_e2e.sh";
  }
};

// The program's own splitting of the command line, and the code page 437
// conversion of the name, as the program applies them to the text that
// GetCommandLineW gives it. The C runtime's argv and CommandLineToArgvW
// split several of these differently.
TEST_F(WindowsRun, CommandLineSplitting) {
  TempDir dir;
  dir.write("a.pgn", gameFile("A file"));
  dir.write("b.pgn", gameFile("B file"));
  dir.write("two words.pgn", gameFile("Two words"));
  fs::create_directory(dir.file("sub"));
  dir.write("sub/b.pgn", gameFile("Sub b"));
  dir.write("caf\xc3\xa9.pgn", gameFile("Cafe"));  // café.pgn
  dir.write("\xe2\x95\x9b.pgn", gameFile("Box"));  // ╛.pgn: code page 437 byte 0xBE
  struct Case {
    const char* name;
    std::string commandLine;
    Expected expected;
  };
  const Case cases[] = {
      {"program name only", "kalvoro.exe", {Outcome::Usage, ""}},
      {"program name with a blank in quotes",
       "\"C:\\Program Files\\kalvoro.exe\" a.pgn",
       {Outcome::Read, "A file"}},
      {"a quote inside the program name joins the next word",
       "kalvoro.exe\"a.pgn\"",
       {Outcome::Usage, ""}},
      {"empty argument", "kalvoro.exe \"\"", {Outcome::NotFound, ""}},
      {"empty argument before a name", "kalvoro.exe \"\" a.pgn", {Outcome::NotFound, ""}},
      {"quoted name with a blank", "kalvoro.exe \"two words.pgn\"", {Outcome::Read, "Two words"}},
      {"quotes inside a word", "kalvoro.exe two\" \"words.pgn", {Outcome::Read, "Two words"}},
      {"quote never closed", "kalvoro.exe \"two words.pgn", {Outcome::Read, "Two words"}},
      {"doubled quotes inside a word", "kalvoro.exe a\"\".pgn", {Outcome::Read, "A file"}},
      {"tab separates", "kalvoro.exe\ta.pgn\tb.pgn", {Outcome::Read, "A file"}},
      {"CR and LF separate", "kalvoro.exe\r\nb.pgn", {Outcome::Read, "B file"}},
      {"runs of separators", "kalvoro.exe  \t  b.pgn   ", {Outcome::Read, "B file"}},
      {"switches anywhere", "kalvoro.exe //x a.pgn //y b.pgn", {Outcome::Read, "A file"}},
      {"a quoted switch is a switch", "kalvoro.exe \"//x\" b.pgn", {Outcome::Read, "B file"}},
      {"only switches", "kalvoro.exe //x //", {Outcome::Usage, ""}},
      {"one slash is no switch", "kalvoro.exe /a.pgn", {Outcome::NotFound, ""}},
      {"a backslash before a quote is ordinary",
       "kalvoro.exe sub\\\"b.pgn\"",
       {Outcome::Read, "Sub b"}},
      {"a backslash at the end of a quoted name",
       "kalvoro.exe \"sub\\\" b.pgn",
       {Outcome::NotFound, ""}},
      {"e acute is in the page", "kalvoro.exe caf\xc3\xa9.pgn", {Outcome::Read, "Cafe"}},
      {"three quarters is below U+0100 but not in the page: byte 0xBE, which is a box corner",
       "kalvoro.exe \xc2\xbe.pgn",
       {Outcome::Read, "Box"}},
      {"a check mark is not in the page: ? matches several names",
       "kalvoro.exe \xe2\x9c\x93.pgn",
       {Outcome::OpenError, "?.pgn\r\n(DOS Error 123)"}},
      {"check marks where nothing matches",
       "kalvoro.exe \xe2\x9c\x93\xe2\x9c\x93\xe2\x9c\x93.pgn",
       {Outcome::NotFound, ""}},
  };
  for (const Case& c : cases) {
    for (const char* f : kListingFiles) fs::remove(dir.file(f));
    auto before = snapshot(dir.path());
    RunResult r = runCommandLine(dir.path(), c.commandLine, keysIn("q"));
    checkRun(c.name, r, c.expected, dir, before);
  }
}

// The file test is the directory search: an entry passes unless it is a
// directory, hidden or a system file; wildcards and case match as Windows
// matches them.
TEST_F(WindowsRun, FileTestByAttributesAndWildcards) {
  TempDir dir;
  dir.write("normal.pgn", gameFile("Normal"));
  dir.write("hidden.pgn", gameFile("Hidden"));
  dir.write("system.pgn", gameFile("System"));
  dir.write("both.pgn", gameFile("Both"));
  dir.write("readonly.pgn", gameFile("Readonly"));
  fs::create_directory(dir.file("folder.pgn"));
  setAttributes(dir, "hidden.pgn", "h");
  setAttributes(dir, "system.pgn", "s");
  setAttributes(dir, "both.pgn", "hs");
  setAttributes(dir, "readonly.pgn", "r");
  struct Case {
    std::string name;
    Expected expected;
  };
  const Case cases[] = {
      {"normal.pgn", {Outcome::Read, "Normal"}},
      {"NORMAL.PGN", {Outcome::Read, "Normal"}},
      {"readonly.pgn", {Outcome::Read, "Readonly"}},
      {"hidden.pgn", {Outcome::NotFound, ""}},
      {"system.pgn", {Outcome::NotFound, ""}},
      {"both.pgn", {Outcome::NotFound, ""}},
      {"folder.pgn", {Outcome::NotFound, ""}},
      {"hidde?.pgn", {Outcome::NotFound, ""}},
      {"s*.pgn", {Outcome::NotFound, ""}},
      {"fold*", {Outcome::NotFound, ""}},
      {"n?rmal.pgn", {Outcome::OpenError, "n?rmal.pgn\r\n(DOS Error 123)"}},
      {"*.pgn", {Outcome::OpenError, "*.pgn\r\n(DOS Error 123)"}},
      {"*", {Outcome::OpenError, "*\r\n(DOS Error 123)"}},
  };
  for (const Case& c : cases) {
    for (const char* f : kListingFiles) fs::remove(dir.file(f));
    auto before = snapshot(dir.path());
    RunResult r = runKalvoro(dir.path(), {c.name}, keysIn("q"));
    checkRun(c.name, r, c.expected, dir, before);
  }
}

// Names that mean something else to Windows than a file of the current
// directory. Each gets what the file test and the open give it, without a
// hang, and the run touches nothing but its own listings.
TEST_F(WindowsRun, NamesWithAMeaningOfTheirOwn) {
  TempDir dir;
  dir.write("g.pgn", gameFile("Game"));
  fs::create_directory(dir.file("sub"));
  dir.write("sub/b.pgn", gameFile("Sub b"));
  const std::string here = windowsPath(dir.path());
  struct Case {
    std::string label;
    std::string name;
    Expected expected;
  };
  const Case cases[] = {
      {"drive letter and full path", here + "\\g.pgn", {Outcome::Read, "Game"}},
      {"full path with forward slashes", "Z:" + dir.path() + "/g.pgn", {Outcome::Read, "Game"}},
      {"drive letter of no drive", "Q:\\g.pgn", {Outcome::NotFound, ""}},
      {"back slashes", "sub\\b.pgn", {Outcome::Read, "Sub b"}},
      {"forward slashes", "sub/b.pgn", {Outcome::Read, "Sub b"}},
      {"long-path prefix", "\\\\?\\" + here + "\\g.pgn", {Outcome::Read, "Game"}},
      {"UNC path", "\\\\server\\share\\g.pgn", {Outcome::NotFound, ""}},
      {"trailing dot, which Windows drops", "g.pgn.", {Outcome::Read, "Game"}},
      {"trailing blank, which Windows drops", "g.pgn ", {Outcome::Read, "Game"}},
      {"alternate stream", "g.pgn:x", {Outcome::NotFound, ""}},
      {"name longer than 260 characters", std::string(300, 'a') + ".pgn", {Outcome::NotFound, ""}},
      // The search reports an entry for a device name, but a device is no
      // file: the test fails.
      {"the null device", "NUL", {Outcome::NotFound, ""}},
      {"the console", "CON", {Outcome::NotFound, ""}},
      {"the console in lower case", "con", {Outcome::NotFound, ""}},
      {"a device in a directory", "sub\\NUL", {Outcome::NotFound, ""}},
  };
  for (const Case& c : cases) {
    for (const char* f : kListingFiles) fs::remove(dir.file(f));
    auto before = snapshot(dir.path());
    RunResult r = runKalvoro(dir.path(), {c.name}, keysIn("q"));
    checkRun(c.label, r, c.expected, dir, before);
  }
}

// COM1 and LPT1 name a serial and a parallel port: no file, so the test
// fails and nothing is opened. The test prefix maps them to no device all
// the same (scripts/windows_e2e.sh), so that a fault here cannot reach the
// machine's own ports (Wine maps /dev/ttyS0 to COM1, and reading it waits).
TEST_F(WindowsRun, PortNames) {
  for (const std::string port : {"COM1", "LPT1", "com9"}) {
    SCOPED_TRACE(port);
    TempDir dir;
    auto before = snapshot(dir.path());
    RunResult r = runKalvoro(dir.path(), {port}, keysIn("q"));
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kNotFound);
    EXPECT_EQ(r.err, "");
  }
}

// Files held by another process: the game file is opened so that others may
// read and write it, a listing so that others may only read it, and a file
// held against that gets the system's sharing violation (32).
TEST_F(WindowsRun, FilesHeldByAnotherProcess) {
  struct Case {
    const char* label;
    const char* held;
    const char* share;
    std::string keys;
    std::string outHas;  // the console holds this
    int status;
  };
  const std::string createPrompt =
      "Error TERM/2015  Create error: kalv-elo.txt\r\n(DOS Error 32) (Quit, Retry, Default) ";
  const Case cases[] = {
      {"game file shared for reading and writing", "g.pgn", "rw", "", kSummary, 0},
      {"game file shared for reading", "g.pgn", "r", "", kSummary, 0},
      {"game file not shared", "g.pgn", "-", "q",
       "Error BASE/2010  Open error: g.pgn\r\n(DOS Error 32) (Quit, Retry, Default) q", 1},
      {"listing shared for reading only", "kalv-elo.txt", "r", "rd",
       createPrompt + "r" + createPrompt + "d", 0},
      {"listing shared for reading and writing", "kalv-elo.txt", "rw", "", kSummary, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.write("g.pgn", gameFile("Game"));
    dir.write("kalv-elo.txt", "earlier run");
    RunResult r = runHolding(dir.path(), c.share, c.held, "kalvoro.exe g.pgn", keysIn(c.keys));
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("g.pgn"), gameFile("Game"));
    const std::string rows =
        row("Game", 2000, 2200, 200, 1) + row("Opponent", 1800, 1600, -200, 1) + "\x1a";
    if (c.status == 1) {
      EXPECT_EQ(dir.read("kalv-elo.txt"), "earlier run");
      EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
    } else {
      EXPECT_EQ(r.out.substr(r.out.size() - kSummary.size()), kSummary);
      EXPECT_EQ(dir.read("kalv-alphab.txt"), rows);
      EXPECT_EQ(dir.read("kalv-elo.txt"), c.keys.empty() ? rows : "earlier run");
    }
  }
}

// A full disk: the run's directory is on a small file system (a tmpfs that
// scripts/windows_e2e.sh mounts) filled to its last byte first. Each
// listing's file is created, its first write fails with the system's disk
// full (112), and Default gives the listing up and removes its file.
TEST_F(WindowsRun, ListingsOnAFullDisk) {
  const char* small = std::getenv("KALVORO_E2E_SMALL_DISK");
  if (!small || !*small) GTEST_SKIP() << "no small file system (windows_e2e.sh mounts one as root)";
  struct Scratch {
    fs::path path;
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } dir{fs::path(small) / ("run-" + std::to_string(::getpid()))};
  ASSERT_TRUE(fs::create_directory(dir.path));
  {
    int fd = ::open((dir.path / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {  // the last page to its end
    }
    ::close(fd);
  }
  const auto fillerSize = fs::file_size(dir.path / "filler");
  TempDir games;
  games.write("g.pgn", gameFile("Game"));
  RunResult r = runKalvoro(dir.path.string(), {windowsPath(games.file("g.pgn"))}, keysIn("dddd"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* f : kListingFiles) {
    EXPECT_NE(r.out.find("Error TERM/2016  Write error: " + std::string(f) +
                         "\r\n(DOS Error 112) (Quit, Default) d"),
              std::string::npos)
        << f << "\n"
        << r.out;
    EXPECT_FALSE(fs::exists(dir.path / f)) << f;
  }
  EXPECT_TRUE(r.out.ends_with(kSummary)) << r.out;
  EXPECT_EQ(fs::file_size(dir.path / "filler"), fillerSize);
}

}  // namespace
}  // namespace kalvoro::testing
