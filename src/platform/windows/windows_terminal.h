// The no-console terminal of Windows: standard output is the console and
// standard input the keyboard, read and written through the standard handles
// as they are at the call. openConsoleTerminal() falls back to it when the
// process has no console; tests reach it directly.
#pragma once

#include <memory>
#include <string_view>

#include "platform/terminal.h"

namespace kalvoro {

std::unique_ptr<Terminal> openNoConsoleTerminal();

// Writes all of `bytes` to a standard stream's handle (a HANDLE), in chunks
// the system accepts; nothing for a missing handle. Failures are not
// reported: there is nowhere left to report them.
void writeToStream(void* handle, std::string_view bytes);

}  // namespace kalvoro
