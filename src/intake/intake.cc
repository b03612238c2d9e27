#include "intake/intake.h"

#include <memory>
#include <optional>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_failure.h"
#include "intake/tag_rules.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/threads.h"

namespace kalvoro {

namespace {

constexpr uint64_t kProgressEvery = 100000;

// The lines read on the calling thread: each marked one to the action.
class LinesHere {
 public:
  LinesHere(std::unique_ptr<ByteSource> source, const LineMarker* marker, const LineAction& action)
      : reader_(std::move(source)), marker_(marker), action_(action) {}
  LineStatus next(uint64_t& count, uint64_t until, std::string_view& line) {
    return readLines(reader_, marker_, action_, count, until, line);
  }
  void apply(std::string_view line) { action_(line); }
  int errorNumber() const { return reader_.errorNumber(); }
  void abandon() { reader_.abandon(); }

 private:
  CrlfLineReader reader_;
  const LineMarker* marker_;
  const LineAction& action_;
};

// Both intakes run under one frame, "runIntake", and mark the lines of the
// two functions below: what a failure or a cancel shows is the same for both.

// The game file opened: a file that passed the file test but cannot be
// opened raises the open failure; Default reads it as an empty file (null).
// One failure record serves every retry, so its count of tries goes on.
std::unique_ptr<ByteSource> openGameFile(TracedScope& frame, const std::string& path,
                                         const SourceOpener& open) {
  frame.at(__LINE__);
  pollKeyboard();
  const std::string native = utf8FromCp437(path);
  std::optional<RunFailure> openFailed;
  for (;;) {
    OpenResult opened = open(native);
    if (opened.source) return std::move(opened.source);
    int osCode = osErrorCode(opened.err, FileOp::Open);
    if (!openFailed) openFailed = fileFailure(FailureKind::Open, path, osCode);
    openFailed->osCode = osCode;
    frame.at(__LINE__);
    if (raiseFailure(*openFailed).choice != FailureChoice::Retry) return nullptr;
  }
}

// Every line of `lines` read, with the progress lines and the read errors;
// each line or event that `lines` gives back goes to its apply.
template <class Lines, class Item>
uint64_t readAll(TracedScope& frame, const std::string& path, Lines& lines) {
  std::optional<RunFailure> readFailed;
  uint64_t failedAtLine = 0;
  uint64_t count = 0;
  uint64_t nextProgress = kProgressEvery;
  // Every line's action is called with the call chain at this line, marked
  // here and again after anything else marks the frame, rather than at
  // every line.
  const int actionLine = __LINE__;
  frame.at(actionLine);
  Item item;
  LineStatus status = lines.next(count, nextProgress, item);
  for (;;) {
    // The progress lines due among the lines passed come before the action
    // of the line read last, each where its line comes, as lines passed
    // change nothing.
    if (count >= nextProgress) {
      do {
        writeLine({"Processing lines: ", std::to_string(nextProgress)});
        nextProgress += kProgressEvery;
        frame.at(__LINE__);
        pollKeyboard();
      } while (count >= nextProgress);
      frame.at(actionLine);
    }
    if (status == LineStatus::End) break;
    if (status == LineStatus::Line) {
      lines.apply(item);
    } else {
      // A read error: Retry reads again, Default ends the intake here.
      // Errors with no line delivered between them are tries of one failure.
      int osCode = osErrorCode(lines.errorNumber(), FileOp::Other);
      if (!readFailed || count != failedAtLine)
        readFailed = fileFailure(FailureKind::Read, path, osCode);
      readFailed->osCode = osCode;
      failedAtLine = count;
      frame.at(__LINE__);
      if (raiseFailure(*readFailed).choice != FailureChoice::Retry) {
        lines.abandon();
        break;
      }
      frame.at(actionLine);
    }
    status = lines.next(count, nextProgress, item);
  }
  return count;
}

}  // namespace

uint64_t runIntake(const std::string& path, const LineAction& action, const LineMarker* marker) {
  return runIntake(path, action, openForReading, marker);
}

uint64_t runIntake(const std::string& path, const LineAction& action, const SourceOpener& open,
                   const LineMarker* marker) {
  KALVORO_TRACE("runIntake");
  LinesHere lines(openGameFile(kalvoroTrace_, path, open), marker, action);
  return readAll<LinesHere, std::string_view>(kalvoroTrace_, path, lines);
}

uint64_t readGames(const std::string& path, const GameAction& complete) {
  return readGames(path, complete, openForReading, splitShapeFor(processorCount()));
}

uint64_t readGames(const std::string& path, const GameAction& complete, const SourceOpener& open,
                   const SplitShape& shape) {
  KALVORO_TRACE("runIntake");
  std::unique_ptr<ByteSource> source = openGameFile(kalvoroTrace_, path, open);
  // A source read only in order (a pipe, a test's), or a run without
  // workers, reads on this thread.
  const std::optional<uint64_t> size = source ? source->size() : std::nullopt;
  if (shape.workers == 0 || !size) {
    GameTable games(complete);
    const LineAction rules = [&games](std::string_view line) { applyTagRules(games, line); };
    LinesHere lines(std::move(source), &tagLineMarker(), rules);
    uint64_t count = readAll<LinesHere, std::string_view>(kalvoroTrace_, path, lines);
    games.finish();
    return count;
  }
  SplitGameLines lines(std::move(source), *size, complete, shape);
  uint64_t count = readAll<SplitGameLines, SplitEvent>(kalvoroTrace_, path, lines);
  lines.finish();
  return count;
}

}  // namespace kalvoro
