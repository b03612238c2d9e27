/*
 * Compares the bytes that reach the console, the error stream and the mirror file with exact
 * expected text. A FakeConsole takes the console's place: keys() holds the answers to prompts,
 * shown() the console's bytes and errors() those of the error stream. The mirror tests set up the
 * temporary directory before the FakeConsole, so that relative names land in it and, as locals are
 * destroyed in reverse order, the console goes first. Failures come from real obstacles, such as a
 * directory under the wanted name or /dev/full.
 */
#include "console/output_channel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/run_exit.h"
#include "support/fake_console.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;
using testing::InDirectory;
using testing::TempDir;

TEST(OutputChannelTest, LinesAndTextsAreJoinedByOneBlank) {
  struct Case {
    bool line;
    std::vector<std::string_view> texts;
    std::string bytes;
  };
  // A blank goes between neighbours whatever they hold. A text's own trailing blank adds to it,
  // hence two blanks before 100000, and an empty text still counts: "a", "", "b" gives two blanks,
  // and "Anna", "" ends in one.
  const Case cases[] = {
      {true, {"Processing lines: ", "100000"}, "\r\nProcessing lines:  100000"},
      {true, {"a", "", "b"}, "\r\na  b"},
      {true, {" "}, "\r\n "},
      {true, {}, "\r\n"},
      {false, {"Anna", ""}, "Anna "},
      {false, {"x"}, "x"},
      {false, {"\x82\n"}, "\x82\n"},  // bytes pass unchanged without a grid
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    OutputChannel& channel = console().channel();
    // A braced list has its length fixed in the source, so the number of texts picks the call.
    // `line` is looked at only for one or two texts; none or three go to writeLine, which suits
    // the table as it stands.
    if (c.texts.size() == 0) {
      channel.writeLine({});
    } else if (c.texts.size() == 1) {
      c.line ? channel.writeLine({c.texts[0]}) : channel.writeMore({c.texts[0]});
    } else if (c.texts.size() == 2) {
      c.line ? channel.writeLine({c.texts[0], c.texts[1]})
             : channel.writeMore({c.texts[0], c.texts[1]});
    } else {
      channel.writeLine({c.texts[0], c.texts[1], c.texts[2]});
    }
    EXPECT_EQ(fake.shown(), c.bytes);
  }
}

TEST(OutputChannelTest, ClearScreenWritesNothingWithoutTerminal) {
  FakeConsole fake;
  clearScreen();
  EXPECT_EQ(fake.shown(), "");
}

TEST(OutputChannelTest, ErrorStreamGetsErrorTextOnlyAndNeverTheMirror) {
  TempDir dir;
  InDirectory in(dir.path());
  FakeConsole fake;
  // Written ahead of openMirror, so it shows on the console but must be absent from the file.
  writeLine({"before"});
  openMirror("m.txt");
  writeLine({"x"});
  writeError("oops");
  closeMirror();
  EXPECT_EQ(fake.errors(), "oops");
  EXPECT_EQ(fake.shown(), "\r\nbefore\r\nx");
  EXPECT_EQ(dir.read("m.txt"), "\r\nx\x1a");
}

TEST(MirrorTest, FileHoldsWhatWasWrittenAndTheEndMark) {
  TempDir dir;
  InDirectory in(dir.path());
  FakeConsole fake;
  // Old content of 1000 bytes: the four bytes expected later show that opening the mirror drops it
  // instead of writing over its start.
  dir.write("long.txt", std::string(1000, 'z'));
  openMirror("three.txt");
  writeLine({"x"});
  writeLine({"x"});
  writeLine({"x"});
  openMirror("empty.txt");  // closes three.txt first
  closeMirror();
  closeMirror();  // nothing open: nothing happens
  openMirror("long.txt");
  writeMore({"a\nb"});
  closeMirror();
  EXPECT_EQ(dir.read("three.txt"), "\r\nx\r\nx\r\nx\x1a");
  EXPECT_EQ(dir.read("empty.txt"), "\x1a");
  EXPECT_EQ(dir.read("long.txt"), "a\nb\x1a");
}

TEST(MirrorTest, ExitWhileOpenClosesWithEndMark) {
  TempDir dir;
  InDirectory in(dir.path());
  {
    FakeConsole fake;
    openMirror("open.txt");
    writeLine({"row"});
  }
  // Read only after the block, since destroying the fake console is what closes the mirror here.
  EXPECT_EQ(dir.read("open.txt"), "\r\nrow\x1a");
}

TEST(MirrorTest, DirectoryInTheWayRaisesCreateFailure) {
  TempDir dir;
  InDirectory in(dir.path());
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("kalv-elo.txt")));
  FakeConsole fake;
  fake.keys() = "rd";  // Retry fails again, then Default
  openMirror("kalv-elo.txt");
  writeLine({"row"});
  closeMirror();
  const std::string prompt =
      "Error TERM/2015  Create error: kalv-elo.txt\r\n(DOS Error 5) (Quit, Retry, Default) ";
  // Both answers are echoed after their prompts. Default goes on without a mirror, so the row
  // still reaches the console.
  EXPECT_EQ(fake.shown(), prompt + "r" + prompt + "d" + "\r\nrow");
}

TEST(MirrorTest, CreateFailureQuitEndsTheRun) {
  TempDir dir;
  InDirectory in(dir.path());
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("kalv-elo.txt")));
  FakeConsole fake;
  fake.keys() = "q";
  EXPECT_THROW(openMirror("kalv-elo.txt"), RunExit);
  // The expected text has 59 bytes, fewer than the 66 compared, so the check also fails if
  // anything follows it.
  EXPECT_EQ(fake.errors().substr(0, 66),
            "\r\nError TERM/2015  Create error: kalv-elo.txt (DOS Error 5)");
}

TEST(MirrorTest, MissingDirectoryIsPathNotFound) {
  TempDir dir;
  InDirectory in(dir.path());
  FakeConsole fake;
  fake.keys() = "d";
  openMirror("nowhere/kalv.txt");
  EXPECT_NE(fake.shown().find("(DOS Error 3)"), std::string::npos);
}

TEST(MirrorTest, FullDeviceWriteFailureIsReportedOnceAndTheFileRemoved) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  InDirectory in(dir.path());
  // Opening through the link works; the device refuses only the writes, so the failure comes when
  // buffered bytes are sent.
  std::filesystem::create_symlink("/dev/full", dir.file("kalv-kalv.txt"));
  FakeConsole fake;
  fake.keys() = "d";
  openMirror("kalv-kalv.txt");
  for (int i = 0; i < 20000; ++i) writeLine({"row"});  // more than one buffer
  closeMirror();
  const std::string prompt =
      "Error TERM/2016  Write error: kalv-kalv.txt\r\n(DOS Error 112) (Quit, Default) d";
  const std::string& shown = fake.shown();
  size_t at = shown.find(prompt);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(shown.find(prompt, at + 1), std::string::npos);  // once per file
  // 20000 rows of 5 bytes plus the prompt, whose expected text includes the echoed d, leave room
  // for no other output.
  EXPECT_EQ(shown.size(), 20000u * 5 + prompt.size());       // rows go on to the console
  EXPECT_FALSE(dir.exists("kalv-kalv.txt"));
}

TEST(MirrorTest, FullDeviceWriteFailureQuitRemovesTheIncompleteFile) {
  // Quit leaves by RunExit; the file must not stay behind, closed with its
  // end mark after no row or only some of them.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  InDirectory in(dir.path());
  std::filesystem::create_symlink("/dev/full", dir.file("kalv-kalv.txt"));
  FakeConsole fake;
  fake.keys() = "q";
  openMirror("kalv-kalv.txt");
  // The failure may surface in a writeLine or at the close, so both stand inside the check.
  EXPECT_THROW(
      {
        for (int i = 0; i < 20000; ++i) writeLine({"row"});
        closeMirror();
      },
      RunExit);
  EXPECT_FALSE(dir.exists("kalv-kalv.txt"));
  EXPECT_NE(fake.errors().find("Write error: kalv-kalv.txt (DOS Error 112)"), std::string::npos);
}

// Rows written as pieces at once must show exactly what piece by piece
// shows, even when the mirror's write fails inside a row: the prompt comes
// after the same piece; on a screen too, which draws the pieces in runs.
TEST(MirrorTest, FullDevicePiecesAtOnceShowWhatPieceByPieceShows) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string row = "\r\n Anna Maria Smith          2000  1567  -433     3 ";
  const size_t ends[] = {3, 29, 35, 41, 47, 53};
  for (int rows : {0, 25}) {
    SCOPED_TRACE(rows);
    // Runs the whole scenario in a fresh directory and console and returns the console's bytes as
    // a copy, which outlives the fake. Only the way a row is handed over differs between the two
    // calls.
    auto shown = [&](bool atOnce) {
      TempDir dir;
      InDirectory in(dir.path());
      std::filesystem::create_symlink("/dev/full", dir.file("kalv-elo.txt"));
      FakeConsole fake(rows, rows ? 80 : 0);
      fake.keys() = "d";
      writeLine({std::string(1000, '-')});  // the console's buffer fills at another row
      openMirror("kalv-elo.txt");
      for (int i = 0; i < 3000; ++i) {  // the first write fails inside row 1237
        if (atOnce) {
          writePieces(row, ends);
        } else {
          size_t from = 0;
          for (size_t end : ends) {
            writeMore({std::string_view(row).substr(from, end - from)});
            from = end;
          }
        }
      }
      closeMirror();
      return fake.shown();
    };
    const std::string expected = shown(false);
    // Makes sure the reference run did meet the failure; otherwise equal outputs would say nothing
    // about where the prompt falls.
    EXPECT_NE(expected.find("Write error: kalv-elo.txt"), std::string::npos);
    EXPECT_EQ(shown(true), expected);
  }
}

TEST(MirrorTest, SecondWriterGetsSharingViolation) {
  TempDir dir;
  InDirectory in(dir.path());
  // Stays open to the end of the test. The flush puts its text on disk, so a second opening that
  // truncated the file would be noticed.
  MirrorFile first;
  ASSERT_EQ(first.create("kalv-alphab.txt"), 0);
  ASSERT_EQ(first.append("first run"), 0);
  ASSERT_EQ(first.flush(), 0);
  FakeConsole fake;
  fake.keys() = "d";
  openMirror("kalv-alphab.txt");
  EXPECT_NE(fake.shown().find("(DOS Error 32)"), std::string::npos);
  EXPECT_EQ(dir.read("kalv-alphab.txt"), "first run");  // not truncated
}

}  // namespace
}  // namespace kalvoro
