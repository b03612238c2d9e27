// The command line as the system delivers it. A Windows program gets one
// text that it splits itself (splitCommandLine, app/command_line.h, applies
// the program's own rules to it); a POSIX shell has already split and
// unquoted the arguments. Either way the characters are Unicode code points.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalvoro {

struct CommandLine {
  // The whole command line, program name included, when the system gives it
  // as one text (Windows).
  std::optional<std::u32string> text;
  // Otherwise the arguments after the program's name (POSIX: argv decoded
  // from UTF-8, a byte that is not valid UTF-8 counting as the character of
  // the same value).
  std::vector<std::u32string> arguments;
};

CommandLine readCommandLine(int argc, char** argv);

}  // namespace kalvoro
