/*
 * Builds failure records and turns each into an answer for the operation that failed. A builder
 * such as createFailure sets the texts, codes and permission flags; raiseFailure then offers Quit
 * plus whatever the flags allow. Control comes back with an answer, or leaves as a RunExit once
 * the error text is written.
 */
#include "console/run_failure.h"

#include "console/call_chain.h"
#include "console/console.h"
#include "console/failure_prompt.h"
#include "console/run_exit.h"

namespace kalvoro {

std::string failureMessage(const RunFailure& failure) {
  std::string message = failure.severity == Severity::Error ? "Error" : "Warning";
  message += " " + failure.subsystem + "/" + std::to_string(failure.subCode);
  message += "  " + failure.description;
  // The file name wins when both are set; with neither, the message ends after the description,
  // with no colon.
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

FailureAnswer raiseFailure(RunFailure& failure) {
  if (failure.genCode == 5 && failure.canSubstitute) return {FailureChoice::Substitute, 0};
  // Counted in the caller's record before the answer is known, so an operation that tries again
  // must pass the same record for the count to grow.
  if (failure.canRetry) ++failure.tries;

  std::string message = failureMessage(failure);
  std::string osText = osErrorText(failure);
  std::vector<std::string> choices{"Quit"};
  if (failure.canRetry) choices.push_back("Retry");
  if (failure.canDefault) choices.push_back("Default");

  // The prompt receives its lines joined with ";".
  std::string promptText = osText.empty() ? message : message + ";" + osText;
  // A negative result means nothing was picked, as after Esc, so the prompt is shown again.
  int chosen = -1;
  while (chosen < 0) chosen = showFailurePrompt(console(), promptText, choices);

  // Compared by text because positions shift: index 1 is Default for a data width failure but
  // Retry for a create failure.
  const std::string& choice = choices[size_t(chosen)];
  if (choice == "Retry") return {FailureChoice::Retry, 0};
  if (choice == "Default") return {FailureChoice::Default, 0};

  if (!osText.empty()) message += " " + osText;
  // The call chain is read before the throw, while the callers' frames still exist.
  writeError("\r\n" + message + calledFromLines());
  throw RunExit{1};
}

namespace {

RunFailure makeFailure(const char* subsystem, int genCode, const char* description, int subCode) {
  RunFailure f;
  f.subsystem = subsystem;
  f.genCode = genCode;
  f.description = description;
  f.subCode = subCode;
  return f;
}

// Changes only ASCII a to z; other bytes pass through, whatever the locale.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

RunFailure dataWidthFailure(std::string_view fieldName) {
  RunFailure f = makeFailure("DBFNTX", 34, "Data width error", 1021);
  f.operation = upper(fieldName);
  f.canDefault = true;
  return f;
}

RunFailure zeroDivisorFailure(double dividend, double divisor) {
  RunFailure f = makeFailure("BASE", 5, "Zero divisor", 1340);
  f.operation = "/";
  f.canSubstitute = true;
  f.args = {dividend, divisor};
  return f;
}

RunFailure createFailure(const std::string& fileName, int osCode) {
  RunFailure f = makeFailure("TERM", 20, "Create error", 2015);
  f.fileName = fileName;
  f.osCode = osCode;
  f.canRetry = true;
  f.canDefault = true;
  return f;
}

// Without canRetry the prompt offers Quit and Default, and tries stays 0.
RunFailure writeFailure(const std::string& fileName, int osCode) {
  RunFailure f = makeFailure("TERM", 19, "Write error", 2016);
  f.fileName = fileName;
  f.osCode = osCode;
  f.canDefault = true;
  return f;
}

RunFailure openFailure(const std::string& fileName, int osCode) {
  RunFailure f = makeFailure("BASE", 21, "Open error", 2010);
  f.fileName = fileName;
  f.osCode = osCode;
  f.canRetry = true;
  f.canDefault = true;
  return f;
}

RunFailure readFailure(const std::string& fileName, int osCode) {
  RunFailure f = makeFailure("BASE", 22, "Read error", 2011);
  f.fileName = fileName;
  f.osCode = osCode;
  f.canRetry = true;
  f.canDefault = true;
  return f;
}

double divide(double a, double b) {
  // Also true for -0.0, and it catches 0 / 0, which therefore gives 0 and not NaN.
  if (b == 0) {
    RunFailure f = zeroDivisorFailure(a, b);
    return raiseFailure(f).value;
  }
  return a / b;
}

}  // namespace kalvoro
