/*
 * Turns a failed operation into an answer that the operation can act on. The factories copy a row
 * of one constant table into a RunFailure and add the field, file or system code; the handler then
 * takes its text and choices from that record. Retry, Default and a substitute come back as return
 * values, while Quit writes to the error stream and throws, so code after a raiseFailure call runs
 * only for the other choices.
 */
#include "console/run_failure.h"

#include <stdexcept>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/failure_prompt.h"
#include "console/run_exit.h"

namespace kalvoro {

std::string failureMessage(const RunFailure& failure) {
  std::string message = failure.severity == Severity::Error ? "Error" : "Warning";
  message += " " + failure.subsystem + "/" + std::to_string(failure.subCode);
  message += "  " + failure.description;
  // A file name wins over the operation; with neither, the message ends at the description.
  if (!failure.fileName.empty()) {
    message += ": " + failure.fileName;
  } else if (!failure.operation.empty()) {
    message += ": " + failure.operation;
  }
  return message;
}

std::string osErrorText(const RunFailure& failure) {
  if (failure.osCode == 0) return {};
  return "(DOS Error " + std::to_string(failure.osCode) + ")";
}

namespace {

// What the prompt offers, in its order, with the words it shows.
enum class Offered { Quit, Retry, Default };

struct OfferedChoice {
  Offered choice;
  const char* label;
};

}  // namespace

FailureAnswer raiseFailure(RunFailure& failure) {
  if (failure.kind == FailureKind::ZeroDivisor && failure.canSubstitute)
    return {FailureChoice::Substitute, 0};
  // Counted before the prompt, so this hand-over is included whatever the user answers.
  if (failure.canRetry) ++failure.tries;

  std::string message = failureMessage(failure);
  std::string osText = osErrorText(failure);
  // Choices and labels keep the same order, so the prompt's index maps back through this vector:
  // index 1 is Retry for a Create failure but Default for a data-width one, which offers no Retry.
  std::vector<OfferedChoice> offered{{Offered::Quit, "Quit"}};
  if (failure.canRetry) offered.push_back({Offered::Retry, "Retry"});
  if (failure.canDefault) offered.push_back({Offered::Default, "Default"});
  std::vector<std::string> labels;
  labels.reserve(offered.size());
  for (const OfferedChoice& o : offered) labels.emplace_back(o.label);

  // The prompt receives its lines joined with ";".
  std::string promptText = osText.empty() ? message : message + ";" + osText;
  // A negative result means that no choice was made, as after Esc, and the prompt is shown again.
  int chosen = -1;
  while (chosen < 0) chosen = showFailurePrompt(console(), promptText, labels);

  switch (offered[size_t(chosen)].choice) {
    case Offered::Retry:
      return {FailureChoice::Retry, 0};
    case Offered::Default:
      return {FailureChoice::Default, 0};
    case Offered::Quit:
      break;
  }

  if (!osText.empty()) message += " " + osText;
  writeError("\r\n" + message + calledFromLines());
  throw RunExit{1};
}

namespace {

// One row a failure kind: its codes and text, and the choices it offers
// besides Quit. A zero divisor offers a substitute, which this program
// always takes (0, without a prompt).
struct FailureRow {
  FailureKind kind;
  const char* subsystem;
  int genCode;
  const char* description;
  int subCode;
  const char* operation;  // shown after the text when the failure names no file
  bool canRetry;
  bool canDefault;
  bool canSubstitute;
};

constexpr FailureRow kFailureRows[] = {
    {FailureKind::DataWidth, "DBFNTX", 34, "Data width error", 1021, "", false, true, false},
    {FailureKind::ZeroDivisor, "BASE", 5, "Zero divisor", 1340, "/", false, false, true},
    {FailureKind::Create, "TERM", 20, "Create error", 2015, "", true, true, false},
    {FailureKind::Write, "TERM", 19, "Write error", 2016, "", false, true, false},
    {FailureKind::Open, "BASE", 21, "Open error", 2010, "", true, true, false},
    {FailureKind::Read, "BASE", 22, "Read error", 2011, "", true, true, false},
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a to z change, whatever the locale; digits, signs and bytes from 128 up stay as they
    // are.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

RunFailure failureOf(FailureKind kind) {
  for (const FailureRow& row : kFailureRows) {
    if (row.kind != kind) continue;
    // Severity, tries, file name and system code keep their defaults: Error, 0, empty and 0.
    RunFailure f;
    f.kind = kind;
    f.subsystem = row.subsystem;
    f.genCode = row.genCode;
    f.description = row.description;
    f.subCode = row.subCode;
    f.operation = row.operation;
    f.canRetry = row.canRetry;
    f.canDefault = row.canDefault;
    f.canSubstitute = row.canSubstitute;
    return f;
  }
  // Reached only for a kind that the table lacks, so a new FailureKind needs a row as well.
  throw std::logic_error("a failure kind without its row");
}

RunFailure dataWidthFailure(std::string_view fieldName) {
  RunFailure f = failureOf(FailureKind::DataWidth);
  f.operation = upper(fieldName);
  return f;
}

RunFailure fileFailure(FailureKind kind, const std::string& fileName, int osCode) {
  RunFailure f = failureOf(kind);
  f.fileName = fileName;
  f.osCode = osCode;
  return f;
}

double divide(double a, double b) {
  // Also true for -0.0, and 0 / 0 gives 0 here rather than NaN.
  if (b == 0) {
    RunFailure f = failureOf(FailureKind::ZeroDivisor);
    f.args = {a, b};
    return raiseFailure(f).value;
  }
  return a / b;
}

}  // namespace kalvoro
