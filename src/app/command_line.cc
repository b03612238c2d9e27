/*
 * Picks the game-file name from the command line, where only a line given as one text goes through
 * the splitter, which drops the program's name, so ready arguments must already come without it.
 */
#include "app/command_line.h"

#include "platform/cp437.h"

namespace kalvoro {

namespace {

bool isSeparator(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }

}  // namespace

std::vector<std::u32string> splitCommandLine(std::u32string_view text) {
  std::vector<std::u32string> args;
  std::u32string current;
  bool inArgument = false;
  bool quoted = false;
  for (char32_t c : text) {
    if (c == U'"') {
      quoted = !quoted;
      inArgument = true;  // "" is an argument of its own: the empty text
    } else if (!quoted && isSeparator(c)) {
      if (inArgument) args.push_back(std::move(current));
      // A moved-from string has no promised content, so it is cleared before the next argument
      // grows in it.
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  // An empty text gives no arguments at all, and erasing at begin() of an empty vector is
  // undefined.
  if (!args.empty()) args.erase(args.begin());  // the program's own name
  return args;
}

std::optional<std::string> gameFileParameter(const CommandLine& line) {
  const std::vector<std::u32string> args =
      line.text ? splitCommandLine(*line.text) : line.arguments;
  for (const std::u32string& arg : args) {
    if (arg.starts_with(U"//")) continue;  // a switch, never the file name
    return cp437FromUnicode(arg);
  }
  return std::nullopt;
}

}  // namespace kalvoro
