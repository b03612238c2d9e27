// The no-console terminal of Windows: standard output is the console and
// standard input the keyboard, read and written through the standard handles
// as they are at the call. openConsoleTerminal() falls back to it when the
// process has no console; tests reach it directly.
#pragma once

#include <memory>

#include "platform/terminal.h"

namespace kalvoro {

std::unique_ptr<Terminal> openNoConsoleTerminal();

}  // namespace kalvoro
