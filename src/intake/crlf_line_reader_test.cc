#include "intake/crlf_line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "support/marker_as_defined.h"
#include "support/test_sources.h"

namespace kalvoro {
namespace {

using namespace std::string_literals;
using testing::ScriptedSource;

std::vector<std::string> readAll(CrlfLineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  LineStatus status;
  while ((status = reader.nextLine(line)) == LineStatus::Line) lines.emplace_back(line);
  EXPECT_EQ(status, LineStatus::End);
  EXPECT_EQ(reader.nextLine(line), LineStatus::End);  // and it stays at the end
  return lines;
}

TEST(CrlfLineReaderTest, LinesAreExactlyThoseEndedByCrLf) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string longLine(10000, 'x');
  const std::string crAtBlockEnd(4095, 'y');  // its CR is byte 4096, its LF byte 4097
  std::string shortLines;                     // many line ends close together
  std::vector<std::string> shortLinesRead;
  for (int i = 0; i < 3000; ++i) {
    shortLines += std::string(size_t(i % 3), 'a') + (i % 7 == 0 ? "\n" : "") + "\r\n";
    shortLinesRead.push_back(std::string(size_t(i % 3), 'a') + (i % 7 == 0 ? "\n" : ""));
  }
  // Past the first reads, which grow from 64 KiB: lines of every length up
  // to one of 300 KB, so that line ends and CR LF pairs fall on the reads'
  // edges.
  std::string growing;
  std::vector<std::string> growingRead;
  for (size_t i = 0; growing.size() < (size_t(900) << 10); ++i) {
    std::string line(i % 50 == 49 ? 300000 : (i * 7919) % 3000, char('a' + i % 26));
    growing += line + "\r\n";
    growingRead.push_back(std::move(line));
  }
  const Case cases[] = {
      {"empty file", "", {}},
      {"ends with CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without CR LF", "a\r\nb", {"a"}},
      {"LF only", "a\nb\n", {}},
      {"CR only", "a\rb\r", {}},
      {"one CR LF in an LF file", "a\nb\r\nc\nd\n", {"a\nb"}},
      {"CR LF first", "\r\nx\r\n", {"", "x"}},
      {"two CR LF in a row", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\n", {"a\r"}},
      {"LF CR LF", "\n\r\n", {"\n"}},
      {"LF after a terminator", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"NUL and byte 26", "a\0b\r\n\x1a\0\r\nc"s, {"a\0b"s, "\x1a\0"s}},
      {"10000-byte line", longLine + "\r\nz\r\n", {longLine, "z"}},
      {"CR last of a block", crAtBlockEnd + "\r\nz\r\n", {crAtBlockEnd, "z"}},
      {"many short lines", shortLines, shortLinesRead},
      {"no CR LF at all", "[White \"A\"]\n" + longLine, {}},
      {"lines across growing reads", growing, growingRead},
  };
  struct Reading {
    size_t blockSize;
    std::vector<size_t> chunks;
  };
  const Reading readings[] = {
      {1 << 20, {}},
      {1, {}},
      {2, {}},
      {3, {}},
      {4096, {}},
      {7, {1, 2, 3, 5, 8, 13}},
      {64, {3, 1, 4, 1, 5, 9, 2, 6}},
  };
  for (const Case& c : cases) {
    for (const Reading& r : readings) {
      CrlfLineReader reader(std::make_unique<ScriptedSource>(c.bytes, r.chunks), r.blockSize);
      EXPECT_EQ(readAll(reader), c.lines) << c.name << ", block " << r.blockSize;
    }
  }
}

TEST(CrlfLineReaderTest, WithoutSourceEndsAtOnce) {
  CrlfLineReader reader(nullptr);
  EXPECT_TRUE(readAll(reader).empty());
}

TEST(CrlfLineReaderTest, ReadErrorThenRetryOrAbandon) {
  const std::string bytes = "one\r\ntwo\r\nthr|ee\r\nfour\r\n";
  const size_t failOffset = bytes.find('|');
  for (size_t blockSize : {size_t(1), size_t(4), size_t(1 << 20)}) {
    // Retried: the line split by the failed read arrives whole.
    {
      auto source = std::make_unique<ScriptedSource>(bytes);
      source->failAt(failOffset, EIO, 2);
      CrlfLineReader reader(std::move(source), blockSize);
      std::string_view line;
      ASSERT_EQ(reader.nextLine(line), LineStatus::Line);
      EXPECT_EQ(line, "one");
      ASSERT_EQ(reader.nextLine(line), LineStatus::Line);
      EXPECT_EQ(line, "two");
      EXPECT_EQ(reader.nextLine(line), LineStatus::Error);
      EXPECT_EQ(reader.errorNumber(), EIO);
      EXPECT_EQ(reader.nextLine(line), LineStatus::Error);
      EXPECT_EQ(readAll(reader), (std::vector<std::string>{"thr|ee", "four"})) << blockSize;
    }
    // Abandoned: the bytes since the last terminator are dropped, nothing more comes.
    {
      auto source = std::make_unique<ScriptedSource>(bytes);
      source->failAt(failOffset, EIO);
      CrlfLineReader reader(std::move(source), blockSize);
      std::string_view line;
      ASSERT_EQ(reader.nextLine(line), LineStatus::Line);
      ASSERT_EQ(reader.nextLine(line), LineStatus::Line);
      ASSERT_EQ(reader.nextLine(line), LineStatus::Error);
      reader.abandon();
      EXPECT_TRUE(readAll(reader).empty()) << blockSize;
    }
  }
}

// The marked lines of a file as nextLine and a filter give them: each with
// the count of lines before it since the previous marked one; last, the
// count after the last.
struct MarkedReading {
  std::vector<std::pair<std::string, uint64_t>> lines;
  uint64_t after = 0;
  bool operator==(const MarkedReading&) const = default;
};

MarkedReading expectedMarked(const std::string& bytes, const LineMarker& marker) {
  CrlfLineReader reader(std::make_unique<ScriptedSource>(bytes));
  MarkedReading reading;
  std::string_view line;
  while (reader.nextLine(line) == LineStatus::Line) {
    if (testing::heldBy(marker, line)) {
      reading.lines.emplace_back(line, reading.after);
      reading.after = 0;
    } else {
      ++reading.after;
    }
  }
  return reading;
}

// Marked lines may come with a few unmarked ones (a marker last in the bytes
// read so far is taken as marked): those are dropped here, their counts kept.
MarkedReading readMarked(CrlfLineReader& reader, const LineMarker& marker) {
  MarkedReading reading;
  std::string_view line;
  uint64_t passed = 0;
  LineStatus status;
  while ((status = reader.nextMarkedLine(marker, line, passed)) == LineStatus::Line) {
    reading.after += passed;
    if (testing::heldBy(marker, line)) {
      reading.lines.emplace_back(line, reading.after);
      reading.after = 0;
    } else {
      ++reading.after;
    }
  }
  EXPECT_EQ(status, LineStatus::End);
  reading.after += passed;
  return reading;
}

TEST(CrlfLineReaderTest, MarkedLinesAndCountsAsEveryLineGivesThem) {
  const LineMarker marker{'[', {{{'W', 'h'}, {'B', 'l'}, {'R', 'e'}, {'W', 'h'}}}};
  // Random files from the bytes that matter, with lines short and long, so
  // that lines, markers and CR LF pairs fall across windows and reads.
  std::mt19937 random(11);
  std::vector<std::string> files = {"",   "[Wh\r\n", "\r\n[Wh", "x[Bl\r\n[", "[\r\n",
                                    "[R", "[Re",     "[W\r\n",  "[[Bl\r\n"};
  const char alphabet[] = "[[[WBRhlex\r\n\r\n  ";
  for (int i = 0; i < 60; ++i) {
    std::string bytes;
    size_t size = random() % (i < 30 ? 300 : 5000);
    size_t lineLength = 1 + random() % 150;
    for (size_t k = 0; k < size; ++k) {
      bytes += (k % lineLength == 0) ? '\r' : alphabet[random() % (sizeof alphabet - 1)];
      if (k % lineLength == 0) bytes += '\n';
    }
    files.push_back(bytes);
  }
  for (const LineScanner* scanner : availableLineScanners()) {
    for (const std::string& bytes : files) {
      MarkedReading expected = expectedMarked(bytes, marker);
      for (size_t blockSize : {size_t(1), size_t(3), size_t(64), size_t(100), size_t(1 << 20)}) {
        CrlfLineReader reader(std::make_unique<ScriptedSource>(bytes), blockSize, *scanner);
        EXPECT_EQ(readMarked(reader, marker), expected)
            << scanner->name << ", block " << blockSize << ", file "
            << ::testing::PrintToString(bytes);
      }
    }
  }
}

TEST(CrlfLineReaderTest, MarkedLinesAcrossReadErrors) {
  const LineMarker marker{'[', {{{'|', 'W'}, {'W', 'h'}, {'W', 'h'}, {'W', 'h'}}}};
  const std::string bytes = "a\r\n[White x\r\nb\r\nc[|W\r\nd\r\n";
  const size_t failOffset = bytes.find('|');
  for (size_t blockSize : {size_t(1), size_t(4), size_t(1 << 20)}) {
    auto source = std::make_unique<ScriptedSource>(bytes);
    source->failAt(failOffset, EIO, 2);
    CrlfLineReader reader(std::move(source), blockSize);
    std::string_view line;
    uint64_t passed = 0;
    ASSERT_EQ(reader.nextMarkedLine(marker, line, passed), LineStatus::Line);
    EXPECT_EQ(line, "[White x");
    EXPECT_EQ(passed, 1u);
    // The error comes once the lines before it are counted; retried, the
    // line split by the failed read arrives whole.
    EXPECT_EQ(reader.nextMarkedLine(marker, line, passed), LineStatus::Error);
    EXPECT_EQ(passed, 1u) << blockSize;
    EXPECT_EQ(reader.nextMarkedLine(marker, line, passed), LineStatus::Error);
    EXPECT_EQ(passed, 0u);
    ASSERT_EQ(reader.nextMarkedLine(marker, line, passed), LineStatus::Line);
    EXPECT_EQ(line, "c[|W");
    EXPECT_EQ(reader.nextMarkedLine(marker, line, passed), LineStatus::End);
    EXPECT_EQ(passed, 1u);
  }
}

}  // namespace
}  // namespace kalvoro
