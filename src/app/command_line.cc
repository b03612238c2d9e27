#include "app/command_line.h"

#include <string_view>

#include "console/cp437.h"

namespace kalvoro {

std::optional<std::string> gameFileParameter(int argc, const char* const* argv) {
  // The shell has split and unquoted the arguments already.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 2) == "//") continue;  // a switch, never the file name
    return cp437FromUtf8(arg);
  }
  return std::nullopt;
}

}  // namespace kalvoro
