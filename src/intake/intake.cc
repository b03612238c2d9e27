#include "intake/intake.h"

#include <memory>
#include <optional>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_failure.h"
#include "intake/crlf_line_reader.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/os_error.h"

namespace kalvoro {

namespace {

constexpr uint64_t kProgressEvery = 100000;

// The lines until `count` reaches `until` or a status other than Line comes:
// each marked line's action is called, every line is counted. Returns the
// status of the last line read; a Line that reached `until` is left in
// `line` for the caller, its action not yet called. A function of its own,
// entered again after every progress line, as the web build needs: the
// browser's engine moves a busy function to its optimised code only for its
// next call, and runIntake is called once a file. (Called from two places,
// so that the web build's optimiser does not fold it into its one caller.)
__attribute__((noinline)) LineStatus readLines(CrlfLineReader& reader, const LineMarker* marker,
                                               const LineAction& action, uint64_t& count,
                                               uint64_t until, std::string_view& line) {
  std::string_view found;
  uint64_t passed = 0;  // lines counted without a call of the action
  for (;;) {
    LineStatus status;
    if (marker) {
      status = reader.nextMarkedLine(*marker, found, passed);
    } else {
      // nextLine is out of line: it fills a copy of its own, so that `found`
      // stays in registers on the marked path.
      std::string_view every;
      status = reader.nextLine(every);
      found = every;
    }
    count += passed + (status == LineStatus::Line ? 1 : 0);
    if (status != LineStatus::Line || count >= until) {
      line = found;
      return status;
    }
    action(found);
  }
}

}  // namespace

uint64_t runIntake(const std::string& path, const LineAction& action, const LineMarker* marker) {
  return runIntake(path, action, openForReading, marker);
}

uint64_t runIntake(const std::string& path, const LineAction& action, const SourceOpener& open,
                   const LineMarker* marker) {
  KALVORO_TRACE("runIntake");
  KALVORO_AT();
  pollKeyboard();

  // A file that passed the file test but cannot be opened raises the open
  // failure; Default reads it as an empty file. One failure record serves
  // every retry, so its count of tries goes on.
  const std::string native = utf8FromCp437(path);
  std::unique_ptr<ByteSource> source;
  std::optional<RunFailure> openFailed;
  for (;;) {
    OpenResult opened = open(native);
    if (opened.source) {
      source = std::move(opened.source);
      break;
    }
    int osCode = osErrorCode(opened.err, FileOp::Open);
    if (!openFailed) openFailed = fileFailure(FailureKind::Open, path, osCode);
    openFailed->osCode = osCode;
    KALVORO_AT();
    if (raiseFailure(*openFailed).choice != FailureChoice::Retry) break;
  }

  CrlfLineReader reader(std::move(source));
  std::optional<RunFailure> readFailed;
  uint64_t failedAtLine = 0;
  uint64_t count = 0;
  uint64_t nextProgress = kProgressEvery;
  // Every line's action is called with the call chain at this line, marked
  // here and again after anything else marks the frame, rather than at
  // every line.
  const int actionLine = __LINE__;
  kalvoroTrace_.at(actionLine);
  std::string_view line;
  LineStatus status = readLines(reader, marker, action, count, nextProgress, line);
  for (;;) {
    // The progress lines due among the lines passed come before the action
    // of the line read last, each where its line comes, as lines passed
    // change nothing.
    if (count >= nextProgress) {
      do {
        writeLine({"Processing lines: ", std::to_string(nextProgress)});
        nextProgress += kProgressEvery;
        KALVORO_AT();
        pollKeyboard();
      } while (count >= nextProgress);
      kalvoroTrace_.at(actionLine);
    }
    if (status == LineStatus::End) break;
    if (status == LineStatus::Line) {
      action(line);
    } else {
      // A read error: Retry reads again, Default ends the intake here.
      // Errors with no line delivered between them are tries of one failure.
      int osCode = osErrorCode(reader.errorNumber(), FileOp::Other);
      if (!readFailed || count != failedAtLine)
        readFailed = fileFailure(FailureKind::Read, path, osCode);
      readFailed->osCode = osCode;
      failedAtLine = count;
      KALVORO_AT();
      if (raiseFailure(*readFailed).choice != FailureChoice::Retry) {
        reader.abandon();
        break;
      }
      kalvoroTrace_.at(actionLine);
    }
    status = readLines(reader, marker, action, count, nextProgress, line);
  }
  return count;
}

}  // namespace kalvoro
