#include "intake/intake.h"

#include <memory>
#include <optional>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/run_failure.h"
#include "intake/crlf_line_reader.h"
#include "platform/file_system.h"
#include "platform/os_error.h"

namespace kalvoro {

namespace {

constexpr uint64_t kProgressEvery = 100000;

}  // namespace

uint64_t runIntake(const std::string& path, const LineAction& action) {
  return runIntake(path, action, openForReading);
}

uint64_t runIntake(const std::string& path, const LineAction& action, const SourceOpener& open) {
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
  for (;;) {
    // Lines go straight to the action until a progress line is due; the
    // call chain is marked once for the whole run of them.
    LineStatus status;
    KALVORO_AT();
    while ((status = reader.nextLine(line)) == LineStatus::Line) {
      if (++count == nextProgress) break;
      action(line);
    }
    if (status == LineStatus::Line) {  // its progress line comes first
      nextProgress += kProgressEvery;
      writeLine({"Processing lines: ", std::to_string(count)});
      KALVORO_AT();
      pollKeyboard();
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
