// POSIX arguments: the shell has split and unquoted them; they are decoded
// from UTF-8, a byte that is not valid UTF-8 counting as the character of the
// same value, so no byte of a name is lost.
#include "platform/command_line.h"

#include "platform/cp437.h"

namespace kalvoro {

CommandLine readCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) line.arguments.push_back(decodeUtf8(argv[i]));
  return line;
}

}  // namespace kalvoro
