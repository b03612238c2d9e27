// kalvoro: achieved ratings of the players of one PGN game collection.
#include <cstdio>
#include <new>

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_exit.h"
#include "platform/block_memory.h"
#include "platform/command_line.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  using namespace kalvoro;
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
