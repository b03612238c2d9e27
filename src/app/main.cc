// kalvoro: achieved ratings of the players of one PGN game collection.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_exit.h"
#include "platform/block_memory.h"
#include "platform/command_line.h"
#include "platform/terminal.h"

#if defined(KALVORO_FAULT_DRIVER)
#include <fstream>
#include <sstream>

#include "platform/fault_injection.h"

namespace {

// The fault tests' build of the program (kalvoro_fault_driver), never the
// shipped one: KALVORO_FAULT ("<kind> <count> <error>", kinds as
// kSystemCallNames names them) makes that call fail, and at the end the
// file KALVORO_FAULT_REPORT says whether it came: "fired" or "not fired".
struct FaultDriver {
  FaultDriver() {
    const char* wanted = std::getenv("KALVORO_FAULT");
    std::istringstream in(wanted ? wanted : "");
    std::string kind;
    kalvoro::FaultPlan plan;
    if (!(in >> kind >> plan.failAt >> plan.error)) return;
    // A kind of no known name sets no plan.
    for (size_t i = 0; i < std::size(kalvoro::kSystemCallNames); ++i) {
      if (kalvoro::kSystemCallNames[i] != kind) continue;
      plan.kind = kalvoro::SystemCall(i);
      kalvoro::setFaultPlan(plan);
    }
  }
  ~FaultDriver() {
    if (const char* report = std::getenv("KALVORO_FAULT_REPORT")) {
      std::ofstream(report) << (kalvoro::faultFired() ? "fired" : "not fired");
    }
  }
};

}  // namespace
#endif

namespace {

int runProgram(int argc, char** argv) {
  using namespace kalvoro;
#if defined(KALVORO_FAULT_DRIVER)
  FaultDriver faultDriver;
#endif
  keepFreedHeapMemory();
  int status = 0;
  try {
    installConsole(openConsoleTerminal());
    KALVORO_TRACE("main");
    KALVORO_AT();
    status = runSequence(gameFileParameter(readCommandLine(argc, argv)));
    // A termination signal that came after the last check still ends the
    // run as a signal should.
    if (int signal = console().terminal().takeSignal(); signal != 0 && signal != kBreakSignal)
      status = 128 + signal;
  } catch (const RunExit& exit) {
    status = exit.status;
  } catch (const std::bad_alloc&) {
    uninstallConsole();
    std::fputs("\r\nkalvoro: out of memory (a line of the game file too long to hold?)\r\n",
               stderr);
    return 2;
  }
  uninstallConsole();
  return status;
}

}  // namespace

// The status goes through exit(), not a return from main: the web build
// suspends main at a wait for a key and resumes it later, and a return from
// a resumed main has no caller left to take its status.
int main(int argc, char** argv) { std::exit(runProgram(argc, argv)); }
