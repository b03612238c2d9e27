#include "intake/split_intake.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "intake/line_loop.h"
#include "intake/tag_rules.h"
#include "intake/uninitialized_array.h"

namespace kalvoro {

namespace {

constexpr size_t kBefore = HeldLines::kHeldBefore;

// The whole lines of a range, from `begin` to `end` in its buffer, through
// the tag rules on a table of the range's own.
void scanLines(HeldLines lines, RangeGames& found) {
  uint64_t count = 0;
  GameTable games([&found](const GameRecord& game) { found.games.push_back(game); },
                  [&found, &count](GameField field) { found.tooWide.emplace_back(count, field); });
  CrlfLineReader reader(std::move(lines));
  const LineAction action = [&](std::string_view line) {
    const bool held = games.hasGame();
    applyTagRules(games, line);
    if (!held && !games.hasGame()) found.carried.emplace_back(count, std::string(line));
  };
  std::string_view last;
  readLines(reader, &tagLineMarker(), action, count, std::numeric_limits<uint64_t>::max(), last);
  found.lines = count;
  if (games.hasGame()) found.open = games.game();
}

}  // namespace

SplitShape splitShapeFor(unsigned processors) {
  SplitShape shape;
  shape.workers = processors >= 3 ? processors - 2 : 0;
  // Two ranges a worker keep every worker busy; a range of 1 MiB is read
  // and scanned in well under a millisecond.
  shape.depth = 2 * (size_t(shape.workers) + 1);
  return shape;
}

RangeGames scanRange(const ByteSource& source, RangeReads reads) {
  RangeGames found;
  size_t capacity = size_t(reads.end - reads.offset) + reads.sizes.next();
  auto buffer = uninitializedArray<char>(kBefore + capacity + kScanReach);
  std::memset(buffer.get(), 0, kBefore);
  size_t held = 0;
  // The reads as one thread makes them: in the sizes given, each at its
  // place; after a short one the next finds the end (or more, for the last
  // range of a file that grew).
  for (;;) {
    if (!reads.last && reads.offset >= reads.end) break;
    // A read never passes the range's end: after a short read (a file that
    // changed) the reads no longer meet the plan's places.
    size_t size = reads.sizes.next();
    if (!reads.last) size = size_t(std::min<uint64_t>(size, reads.end - reads.offset));
    if (held + size > capacity) {
      size_t grown = std::max(held + size, capacity * 2);
      auto larger = uninitializedArray<char>(kBefore + grown + kScanReach);
      std::memcpy(larger.get(), buffer.get(), kBefore + held);
      buffer = std::move(larger);
      capacity = grown;
    }
    long got = source.readAt(reads.offset, buffer.get() + kBefore + held, size, reads.number);
    if (got < 0) {
      found.end = RangeEnd::ReadError;
      found.error = int(-got);
      found.rest = reads;
      ++found.rest.number;  // a retry is a read of its own
      break;
    }
    ++reads.number;
    if (got == 0) {
      found.end = RangeEnd::FileEnd;
      break;
    }
    held += size_t(got);
    reads.offset += uint64_t(got);
    reads.sizes.after(got);
  }

  // A read that meets a file being cut short may give zero bytes for what
  // was cut (the pages were let go while it read): only the bytes below the
  // size the file has after the reads count, and the range then ends the
  // file, as reading in order would end it there.
  const uint64_t start = reads.offset - held;
  if (const std::optional<uint64_t> now = source.size(); now && *now < reads.offset) {
    held = size_t(std::max(*now, start) - start);
    if (found.end != RangeEnd::ReadError) found.end = RangeEnd::FileEnd;
  }

  // The first and the last CR LF; a range inside one long line has none.
  char* data = buffer.get() + kBefore;
  size_t first = 0;
  for (size_t i = 1; i < held && first == 0; ++i) {
    if (data[i] == '\n' && data[i - 1] == '\r') first = i + 1;
  }
  if (first == 0) {
    found.head.assign(data, held);
    return found;
  }
  size_t last = first;
  for (size_t i = held; i > first; --i) {
    if (data[i - 1] == '\n' && data[i - 2] == '\r') {
      last = i;
      break;
    }
  }
  found.lineEnds = true;
  found.head.assign(data, first);
  found.tail.assign(data + last, held - last);
  if (last > first) {
    std::memset(data + last, 0, kScanReach);  // what a scan loads past the lines
    scanLines({std::move(buffer), kBefore + first, last - first}, found);
  }
  return found;
}

SplitGameLines::SplitGameLines(std::unique_ptr<ByteSource> source, uint64_t size,
                               GameAction complete, const SplitShape& shape)
    : source_(std::move(source)),
      size_(size),
      rangeBytes_(std::max<size_t>(shape.rangeBytes, 1)),
      complete_(std::move(complete)),
      games_(complete_),
      work_([source = source_.get()](RangeReads reads) { return scanRange(*source, reads); },
            shape.workers, shape.depth) {
  plan_.sizes = ReadSizes(shape.blockBytes);
}

RangeReads SplitGameLines::planRange() {
  // Whole reads of the plan, as long as they come back full, up to the
  // range's size; the range that reaches the file's size is the last.
  RangeReads range = plan_;
  while (plan_.offset < size_ && plan_.offset - range.offset < rangeBytes_) {
    const size_t size = plan_.sizes.next();
    plan_.offset += size;
    ++plan_.number;
    plan_.sizes.after(long(size));
  }
  range.end = plan_.offset;
  range.last = plan_.offset >= size_;
  planned_ = range.last;
  return range;
}

void SplitGameLines::takeRange(RangeGames range) {
  // The lines that end in the head, joined to the unfinished line: a CR LF
  // may also stand across the two (the tail's CR, the head's LF).
  const size_t from = unfinished_.size();
  unfinished_ += range.head;
  size_t begin = 0;
  crossing_.clear();
  for (size_t i = std::max<size_t>(from, 1); i < unfinished_.size(); ++i) {
    if (unfinished_[i] == '\n' && unfinished_[i - 1] == '\r') {
      crossing_.emplace_back(unfinished_, begin, i - 1 - begin);
      begin = i + 1;
    }
  }
  unfinished_.erase(0, begin);
  if (range.lineEnds) unfinished_ = std::move(range.tail);
  range.head.clear();
  range_ = std::move(range);
  nextCrossing_ = nextCarried_ = nextTooWide_ = 0;
}

void SplitGameLines::endRange() {
  // A range with a White line of its own completes the game held here, then
  // its own games; its last game is held in turn.
  if (range_->open) {
    games_.finish();
    for (const GameRecord& game : range_->games) complete_(game);
    games_.resume(*range_->open);
  }
  base_ += crossing_.size() + range_->lines;
  if (range_->end == RangeEnd::ReadError) {
    error_ = range_->error;
    retry_ = range_->rest;
  } else if (range_->end == RangeEnd::FileEnd) {
    ended_ = true;  // the bytes after the last CR LF are dropped
  }
  range_.reset();
}

LineStatus SplitGameLines::next(uint64_t& count, uint64_t until, SplitEvent& event) {
  for (;;) {
    if (range_) {
      // In file order: the lines that cross into the range, its lines
      // before its first White line, the ratings of its own games.
      const uint64_t inRange = base_ + crossing_.size();
      if (nextCrossing_ < crossing_.size()) {
        count = base_ + ++nextCrossing_;
        event = {SplitEvent::Kind::Line, crossing_[nextCrossing_ - 1], kWhiteElo};
        return LineStatus::Line;
      }
      if (nextCarried_ < range_->carried.size()) {
        const auto& [line, text] = range_->carried[nextCarried_++];
        count = inRange + line;
        event = {SplitEvent::Kind::Line, text, kWhiteElo};
        return LineStatus::Line;
      }
      if (nextTooWide_ < range_->tooWide.size()) {
        const auto& [line, field] = range_->tooWide[nextTooWide_++];
        count = inRange + line;
        event = {SplitEvent::Kind::TooWide, {}, field};
        return LineStatus::Line;
      }
      endRange();
      count = base_;
      if (retry_) return LineStatus::Error;
      if (count >= until && !ended_) {
        event = {};
        return LineStatus::Line;
      }
      continue;
    }
    if (ended_) return LineStatus::End;
    if (retry_) {
      // Retry: the rest of the failed range, read here, before the ranges
      // read after it.
      RangeReads rest = *retry_;
      retry_.reset();
      takeRange(scanRange(*source_, rest));
      continue;
    }
    while (!work_.full() && !planned_) work_.put(planRange());
    if (work_.empty()) return LineStatus::End;
    takeRange(work_.take());
  }
}

void SplitGameLines::apply(const SplitEvent& event) {
  switch (event.kind) {
    case SplitEvent::Kind::Line:
      applyTagRules(games_, event.line);
      break;
    case SplitEvent::Kind::TooWide:
      raiseRatingTooWide(event.field);
      break;
    case SplitEvent::Kind::Nothing:
      break;
  }
}

void SplitGameLines::abandon() {
  ended_ = true;
  retry_.reset();
  unfinished_.clear();
}

}  // namespace kalvoro
