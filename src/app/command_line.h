// The command line: arguments that begin with "//" are switches and never the
// game file; the first other argument is the game-file parameter, converted
// to code page 437; the rest are ignored.
#pragma once

#include <optional>
#include <string>

namespace kalvoro {

std::optional<std::string> gameFileParameter(int argc, const char* const* argv);

}  // namespace kalvoro
