// The Windows console as the program's Terminal: the console's screen buffer
// (written cell by cell through a Screen of its own), its input records for
// the keys and the mouse, and its control handler for Ctrl+Break and for the
// window being closed, logoff and shutdown.
#pragma once

#include <memory>

#include "platform/terminal.h"

namespace kalvoro {

// The console of this process, or null when it has none (standard input and
// output are files or pipes), in which case the caller falls back to
// no-terminal mode on the standard streams.
std::unique_ptr<Terminal> openWindowsConsole();

}  // namespace kalvoro
