// The intake of a run on several threads. The game file is read in ranges
// by worker threads (OrderedWork), each range a run of the reads that
// reading the file from its start in order makes (ReadSizes), each read at
// its place and with its number among those reads (ByteSource::readAt). A
// worker finds the first and the last CR LF of its range and reads the
// whole lines between as the intake on one thread reads lines (readLines),
// putting them through the tag rules into a game table of its own:
// scanRange. The bytes before its first line end (the head) and after its
// last (the tail) are left to the run's thread, which joins the tail of
// one range and the head of the next into the lines that cross them. A
// range starts with no game held, so the marked lines before its first
// White line belong to a game begun earlier: the worker keeps them for the
// run's thread, and keeps its data-width failures, with their lines,
// instead of raising them. SplitGameLines takes the ranges back strictly in
// file order on the run's thread and gives the intake loop each crossing
// line, kept line and failure at its line, where the loop writes the
// progress lines due before it and applies it; then the range's complete
// games go to the game action in file order. A read error comes after
// every line before it, and its Retry reads the rest of that range on the
// run's thread. So the console, the failures and the games are those of
// the intake on one thread, at every point. At most `depth` ranges are in
// flight, which bounds the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/crlf_line_reader.h"
#include "intake/game_table.h"
#include "platform/file_system.h"
#include "platform/ordered_work.h"

namespace kalvoro {

// How a run splits its intake: `workers` 0 reads on the run's thread alone.
struct SplitShape {
  unsigned workers = 0;
  size_t rangeBytes = size_t(1) << 20;  // a range's reads reach at least this far
  size_t blockBytes = size_t(1) << 18;  // the largest read, as CrlfLineReader's
  size_t depth = 1;                     // ranges read and not yet taken back
};

// The shape for a process that may run on `processors` processors: one
// for the run's thread, one for the count, the others read and scan.
SplitShape splitShapeFor(unsigned processors);

// The reads of one range: from `offset`, numbered from `number`, of the
// sizes `sizes` gives, up to `end`; the last range reads on to the end.
struct RangeReads {
  uint64_t offset = 0;
  uint64_t end = 0;
  uint64_t number = 1;
  ReadSizes sizes{1};
  bool last = false;
};

// How a range's reads ended.
enum class RangeEnd { Full, FileEnd, ReadError };

// What a worker found in one range. Lines are counted from 1 in the range.
struct RangeGames {
  RangeEnd end = RangeEnd::Full;
  int error = 0;          // the errno of a ReadError
  RangeReads rest;        // a ReadError's retry: the reads from the failed one
  bool lineEnds = false;  // the range holds a CR LF
  std::string head;       // up to and with its first CR LF (all, without one)
  std::string tail;       // after its last CR LF
  uint64_t lines = 0;     // the whole lines between
  // The marked lines before the range's first White line, for the game
  // begun before the range.
  std::vector<std::pair<uint64_t, std::string>> carried;
  std::vector<std::pair<uint64_t, GameField>> tooWide;  // ratings too wide, at their lines
  std::vector<GameRecord> games;                        // begun and complete in the range
  std::optional<GameRecord> open;                       // begun in it, complete later
};

RangeGames scanRange(const ByteSource& source, RangeReads reads);

// What the intake loop gets from the split: a line for the rules on the
// game held by the run's thread, a failure, or nothing (a range ended with
// the count at the progress count asked for or past it).
struct SplitEvent {
  enum class Kind { Nothing, Line, TooWide } kind = Kind::Nothing;
  std::string_view line;
  GameField field = kWhiteElo;
};

class SplitGameLines {
 public:
  // `source` has a size (ByteSource::size): it is read at places.
  SplitGameLines(std::unique_ptr<ByteSource> source, uint64_t size, GameAction complete,
                 const SplitShape& shape);

  // As readLines: the next event, with `count` the lines read up to its
  // line. End after the last line; Error at a read error, after every line
  // before it (calling again retries the read).
  LineStatus next(uint64_t& count, uint64_t until, SplitEvent& event);
  // The event's action: a line's tag rules on the game held here, a too
  // wide rating's failure.
  void apply(const SplitEvent& event);
  int errorNumber() const { return error_; }
  // Ends the intake at a read error: the unfinished line is dropped.
  void abandon();
  // The end of the file: the game held, if any, is complete.
  void finish() { games_.finish(); }

 private:
  RangeReads planRange();
  // The range's crossing lines, joined from the tail before and its head.
  void takeRange(RangeGames range);
  // The range's games to the action, in file order; its end noted.
  void endRange();

  std::unique_ptr<ByteSource> source_;
  const uint64_t size_;
  const size_t rangeBytes_;
  GameAction complete_;
  GameTable games_;  // the game begun in an earlier range
  OrderedWork<RangeReads, RangeGames> work_;
  RangeReads plan_;       // where the next range's reads begin
  bool planned_ = false;  // the last range is put
  bool ended_ = false;    // the file's end, or the intake abandoned
  std::optional<RangeReads> retry_;
  int error_ = 0;
  std::string unfinished_;           // the line begun in earlier ranges
  std::optional<RangeGames> range_;  // the range being given out
  std::vector<std::string> crossing_;
  size_t nextCrossing_ = 0;
  size_t nextCarried_ = 0;
  size_t nextTooWide_ = 0;
  uint64_t base_ = 0;  // the lines given out before the range
};

}  // namespace kalvoro
