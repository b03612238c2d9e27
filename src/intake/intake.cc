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
    if (!openFailed) openFailed = openFailure(path, osCode);
    openFailed->osCode = osCode;
    KALVORO_AT();
    if (raiseFailure(*openFailed).choice != FailureChoice::Retry) break;
  }

  CrlfLineReader reader(std::move(source));
  std::optional<RunFailure> readFailed;
  uint64_t failedAtLine = 0;
  uint64_t count = 0;
  uint64_t nextProgress = kProgressEvery;
  std::string_view line;
  uint64_t passed = 0;  // lines counted without a call of the action
  auto next = [&] {
    if (marker) return reader.nextMarkedLine(*marker, line, passed);
    // nextLine is out of line: it fills a copy of its own, so that `line`
    // stays in registers on the marked path.
    std::string_view every;
    LineStatus status = reader.nextLine(every);
    line = every;
    return status;
  };
  // Every line's action is called from one place in the loop below; the
  // call chain names it by this line, marked here and again after anything
  // else marks the frame, rather than at every line.
  const int actionLine = __LINE__;
  kalvoroTrace_.at(actionLine);
  for (;;) {
    const LineStatus status = next();
    // The lines passed without the action, then the line itself, are
    // counted; the progress lines due among them come before its action,
    // each where its line comes, as lines passed change nothing.
    count += passed + (status == LineStatus::Line ? 1 : 0);
    if (count >= nextProgress) {
      do {
        writeLine({"Processing lines: ", std::to_string(nextProgress)});
        nextProgress += kProgressEvery;
        KALVORO_AT();
        pollKeyboard();
      } while (count >= nextProgress);
      kalvoroTrace_.at(actionLine);
    }
    if (status == LineStatus::Line) {
      action(line);
      continue;
    }
    if (status == LineStatus::End) break;

    // A read error: Retry reads again, Default ends the intake here. Errors
    // with no line delivered between them are tries of one failure.
    int osCode = osErrorCode(reader.errorNumber(), FileOp::Other);
    if (!readFailed || count != failedAtLine) readFailed = readFailure(path, osCode);
    readFailed->osCode = osCode;
    failedAtLine = count;
    KALVORO_AT();
    if (raiseFailure(*readFailed).choice != FailureChoice::Retry) {
      reader.abandon();
      break;
    }
    kalvoroTrace_.at(actionLine);
  }
  return count;
}

}  // namespace kalvoro
