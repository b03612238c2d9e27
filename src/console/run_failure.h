// RunFailure describes one failure of an operation that cannot do what it was
// asked; raiseFailure, the program's one failure handler, shows it in the
// failure prompt and returns the user's choice to the operation, which acts on
// it. Quit never returns: it writes the message and the "Called from" lines to
// the error stream and ends the run with status 1.
#pragma once

#include <string>
#include <vector>

namespace kalvoro {

enum class Severity { Warning = 1, Error = 2 };

// The failures of this program, each a row of the table in run_failure.cc.
enum class FailureKind {
  DataWidth,    // DBFNTX/1021: a number too wide for its N field
  ZeroDivisor,  // BASE/1340
  Create,       // TERM/2015: a listing file cannot be created
  Write,        // TERM/2016: a listing file cannot be written
  Open,         // BASE/2010: the game file cannot be opened
  Read,         // BASE/2011: the game file cannot be read
};

struct RunFailure {
  FailureKind kind = FailureKind::DataWidth;
  Severity severity = Severity::Error;
  std::string subsystem;    // "DBFNTX", "TERM", "BASE"
  int genCode = 0;          // 5 zero divisor, 20 create, 34 data width, ...
  std::string description;  // the fixed text of genCode
  int subCode = 0;          // the exact place: 1021, 2015, 1340, ...
  std::string operation;    // field name in capitals, "/" or empty
  std::string fileName;     // empty except for file failures
  int osCode = 0;           // see os_error.h; 0 when there is none
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  int tries = 0;             // hand-overs so far of a failure that can be retried
  std::vector<double> args;  // the operands of a division
};

enum class FailureChoice { Retry, Default, Substitute };

struct FailureAnswer {
  FailureChoice choice;
  double value = 0;  // the substitute, for Substitute
};

// "Error DBFNTX/1021  Data width error: WHITEELO" and the like.
std::string failureMessage(const RunFailure& failure);
// "(DOS Error N)", or empty when osCode is 0.
std::string osErrorText(const RunFailure& failure);

// Shows the failure and returns the choice. Quit throws RunExit{1}.
FailureAnswer raiseFailure(RunFailure& failure);

// A failure of a kind, as its row in the table gives it: its codes, its
// text and the choices it offers.
RunFailure failureOf(FailureKind kind);
// A data-width failure of the field (its name shown in capitals).
RunFailure dataWidthFailure(std::string_view fieldName);
// A failure of one of the file kinds (Create, Write, Open, Read).
RunFailure fileFailure(FailureKind kind, const std::string& fileName, int osCode);

// a / b, with a division by zero answered through raiseFailure (which gives 0
// without a prompt).
double divide(double a, double b);

}  // namespace kalvoro
