// The program on a terminal: run under a pseudo-terminal owned by the test,
// it writes to the terminal and not to standard output, shows every byte as
// the console model says (compared cell by cell with the model fed the bytes
// of a run without a terminal), cancels on its keys, ends on termination
// signals and leaves the terminal's modes as it found them.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_grid.h"
#include "support/pty_run.h"
#include "support/run_binary.h"
#include "support/screen_image.h"
#include "support/temp_dir.h"

namespace kalvoro::testing {
namespace {

constexpr std::string_view kClear = "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[3J";

// Two rated games between players whose names hold bytes that are controls
// elsewhere: each must show as its glyph and act on nothing.
std::string gameFile() {
  const std::vector<std::string> names = {
      "Caf\x82 Ren\x82",
      "Esc\x1b[2JClear",
      "Bell\x07Ring",
      "Back\b\bspace",
      "Line\nBreak",
      "Return\rHere",
      "Csi\x9b"
      "31m!",
      "Tab\tStop",
  };
  std::string pgn;
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    pgn += "[White \"" + names[i] + "\"]\r\n[Black \"" + names[i + 1] +
           "\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"2100\"]\r\n[BlackElo \"1900\"]\r\n\r\n1. e4 "
           "1-0\r\n\r\n";
  }
  for (int i = 0; i < 30; ++i) {  // enough players for the listings to scroll
    pgn += "[White \"Player " + std::to_string(i) + "\"]\r\n[Black \"Player " +
           std::to_string(i + 1) +
           "\"]\r\n[Result \"1/2-1/2\"]\r\n[WhiteElo \"1500\"]\r\n[BlackElo \"1600\"]\r\n\r\n";
  }
  return pgn;
}

// What the terminal shows for the console bytes of a run, by the model: the
// rows as ScreenImage::text() gives them, and the cursor.
struct ModelScreen {
  std::string text;
  int row = 0;
  int col = 0;
};

ModelScreen modelScreen(std::string_view console, int rows, int cols, bool utf8) {
  ScreenGrid grid(rows, cols);
  for (char c : console) grid.put(static_cast<unsigned char>(c));
  ModelScreen model{"", grid.cursorRow(), grid.cursorCol()};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      unsigned char b = grid.cell(r, c);
      model.text +=
          utf8 ? std::string(cp437Glyph(b)) : std::string(1, (b >= 32 && b < 127) ? char(b) : '?');
    }
    model.text += "\n";
  }
  return model;
}

TEST(TerminalConsole, UsageGoesToTheTerminalNotToStandardOutput) {
  if (underWine()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  TempDir dir;
  PtyOptions options;
  options.stdoutFile = dir.file("stdout.txt");
  PtyResult r = runUnderPty(dir.path(), {}, options);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir.file("stdout.txt")), "");
  EXPECT_TRUE(r.terminal.starts_with(kClear)) << r.terminal;
  ScreenImage screen(25, 80);
  screen.feed(r.terminal);
  EXPECT_TRUE(screen.row(0).find_first_not_of(' ') == std::string::npos);
  EXPECT_TRUE(screen.row(1).starts_with("kalvoro.exe 1.08"));
  EXPECT_TRUE(screen.row(3).starts_with("syntax: kalvoro filename.pgn "));
  EXPECT_TRUE(screen.row(5).starts_with("example: kalvoro alpha.pgn "));
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorCol(), 0);
  EXPECT_TRUE(sameModes(r.before, r.after));
}

// The whole run, listings and odd bytes included, leaves on the terminal what
// the console model says, on terminals of several sizes and character sets.
TEST(TerminalConsole, TerminalShowsWhatTheModelSays) {
  if (underWine()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  struct Case {
    int rows, cols;
    std::string locale;
    bool utf8;
  };
  const Case cases[] = {{25, 80, "C.UTF-8", true}, {12, 40, "C.UTF-8", true}, {25, 80, "C", false}};
  TempDir plain;
  plain.write("game.pgn", gameFile());
  RunResult reference = runKalvoro(plain.path(), {"game.pgn"});
  ASSERT_EQ(reference.status, 0);
  ASSERT_NE(reference.out.find("Caf\x82"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " " + c.locale);
    TempDir dir;
    dir.write("game.pgn", gameFile());
    PtyOptions options;
    options.rows = c.rows;
    options.cols = c.cols;
    options.locale = c.locale;
    PtyResult r = runUnderPty(dir.path(), {"game.pgn"}, options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("kalv-alphab.txt"), plain.read("kalv-alphab.txt"));
    ScreenImage screen(c.rows, c.cols);
    screen.feed(r.terminal);
    ModelScreen model = modelScreen(reference.out, c.rows, c.cols, c.utf8);
    EXPECT_EQ(screen.text(), model.text);
    EXPECT_EQ(screen.cursorRow(), model.row);
    EXPECT_EQ(screen.cursorCol(), model.col);
    EXPECT_EQ(r.terminal.find("\x1b[2JClear"), std::string::npos);
    EXPECT_EQ(r.terminal.find('\x9b'), std::string::npos);
    EXPECT_TRUE(sameModes(r.before, r.after));
  }
}

// The cancel keys, keys that are not, and signals from outside, each while a
// failure prompt waits (so the program is surely running) or typed ahead.
TEST(TerminalConsole, CancelKeysAndSignals) {
  if (underWine()) GTEST_SKIP() << "a pseudo-terminal is no Windows console";
  const std::string game =
      "[White \"Alpha\"]\r\n[Black \"Beta\"]\r\n[Result \"1-0\"]\r\n[WhiteElo \"123456\"]\r\n";
  const std::string prompt = "WHITEELO";
  struct Case {
    const char* name;
    std::string typedAhead;
    std::string keys;  // typed at the prompt
    int signal;        // sent at the prompt
    int status;
    std::string errStart;
  };
  const Case cases[] = {
      {"Alt+C typed ahead",
       "\x1b"
       "c",
       "", 0, 0, "\r\nCancelled at: "},
      {"Alt+C at the prompt", "",
       "\x1b"
       "C",
       0, 0, "\r\nCancelled at: "},
      {"the quit key", "", "\x1c", 0, 0, "\r\nCancelled at: "},
      {"Ctrl+C is an ordinary key", "", "\x03q", 0, 1, "\r\nError "},
      {"SIGTERM", "", "", SIGTERM, 143, ""},
      {"SIGHUP", "", "", SIGHUP, 129, ""},
      {"SIGINT", "", "", SIGINT, 130, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("game.pgn", game);
    PtyOptions options;
    options.stderrToPipe = true;
    options.typedAhead = c.typedAhead;
    if (c.typedAhead.empty()) options.steps.push_back({prompt, 100, c.keys, c.signal});
    PtyResult r = runUnderPty(dir.path(), {"game.pgn"}, options);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
    if (c.errStart.empty()) {
      EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(dir.exists("kalv-alphab.txt"));
    EXPECT_TRUE(sameModes(r.before, r.after));
    ScreenImage screen(25, 80);
    screen.feed(r.terminal);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_FALSE(screen.mouseReporting());
    EXPECT_EQ(screen.lastSgr(), "");
  }
}

}  // namespace
}  // namespace kalvoro::testing
