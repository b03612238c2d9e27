// PosixTerminal: the Terminal of a POSIX system. When /dev/tty can be opened
// it is the console and the keyboard: non-canonical mode without echo for the
// whole run, the interrupt character off (Ctrl+C arrives as byte 3), the quit
// key (Ctrl+\, SIGQUIT) standing for Ctrl+Break, and the terminal restored on
// every way out, after a suspension too. Without a terminal, standard output
// is the console and standard input the keyboard. Termination signals are
// caught and reported through takeSignal().
#pragma once

#include <memory>

#include "console/terminal.h"

namespace kalvoro {

std::unique_ptr<Terminal> openPosixTerminal();

}  // namespace kalvoro
