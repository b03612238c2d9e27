// PosixTerminal: the Terminal of a POSIX system. When /dev/tty can be opened
// it is the console and the keyboard: the grid is the terminal's size at
// start, UTF-8 output follows the locale, and the terminal runs in
// non-canonical mode without echo for the whole run, the interrupt character
// off (Ctrl+C arrives as byte 3), the quit key (Ctrl+\, SIGQUIT) standing for
// Ctrl+Break. The terminal's modes, cursor, colours and mouse reporting are
// given back when the terminal is dropped, while the program is suspended
// (Ctrl+Z; taken over again on resume) and before a fault ends the process.
// Without a terminal, standard output is the console and standard input the
// keyboard, byte for byte. In both modes SIGTERM, SIGHUP, SIGINT and SIGQUIT
// are caught and reported through takeSignal() (they also wake a wait for a
// key), and SIGPIPE is ignored.
#pragma once

#include <memory>

#include "console/terminal.h"

namespace kalvoro {

std::unique_ptr<Terminal> openPosixTerminal();

}  // namespace kalvoro
