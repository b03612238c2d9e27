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
  bool held = false;  // the line's action is still to come, in the run of lines
  for (;;) {
    // Lines go straight to the action until a progress line is due; the
    // call chain is marked once for the whole run of them.
    LineStatus status;
    KALVORO_AT();
    if (held) {
      held = false;
      action(line);
    }
    while ((status = next()) == LineStatus::Line) {
      count += passed + 1;
      if (count >= nextProgress) break;
      action(line);
    }
    if (status != LineStatus::Line) count += passed;
    // The progress lines due, each where its line comes: lines passed
    // without the action change nothing, so those due among them are as in
    // their place when written before the next line's action.
    const bool dueHere = status == LineStatus::Line && count % kProgressEvery == 0;
    while (count >= nextProgress) {
      writeLine({"Processing lines: ", std::to_string(nextProgress)});
      nextProgress += kProgressEvery;
      KALVORO_AT();
      pollKeyboard();
    }
    if (status == LineStatus::Line) {
      // The line whose own progress line was written is acted on here;
      // one after lines passed with the progress line due among them goes
      // back to the run of lines, where its action would have come.
      if (!dueHere) {
        held = true;
        continue;
      }
      KALVORO_AT();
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
  }
  return count;
}

}  // namespace kalvoro
