// The command line: a text from the system is split into arguments (outside
// double quotes blank, tab, CR and LF separate; a double quote toggles
// quoting, is removed and starts an argument; a backslash is an ordinary
// character); arguments that begin with "//" are switches and never the game
// file; the first other argument is the game-file parameter, converted to
// code page 437; the rest are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace kalvoro {

// The arguments of a whole command line, without the program's name (the
// first argument).
std::vector<std::u32string> splitCommandLine(std::u32string_view text);

// The game-file parameter in code page 437, or nothing.
std::optional<std::string> gameFileParameter(const CommandLine& line);

}  // namespace kalvoro
