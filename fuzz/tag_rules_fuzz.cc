// Fuzz target: the tag rules, removeAll and numberFromText on arbitrary
// lines. Ratings too wide for their field are answered with Default by a
// fake console. Checked: every record as the rules as defined (with no
// shortcut for the usual line) fill it; one game record per line holding
// "[White ", every rating field blank, a number's N text or the overflow
// marker (and then a failure was shown); removeAll as a naive left-to-right
// removal gives it; numberFromText as a plain digit-by-digit reading gives it.
//
// Input: byte 0 is the byte that separates lines, byte 1 the length (1 to 4)
// of a pattern for removeAll taken from the start of each line; the rest are
// the lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "intake/game_table.h"
#include "intake/tag_rules.h"
#include "support/fake_console.h"
#include "support/tag_rules_as_defined.h"

namespace {

using kalvoro::Number;

std::string naiveRemoveAll(std::string_view text, std::string_view pattern) {
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(pattern, from)) != std::string_view::npos;
       from = at + pattern.size()) {
    out.append(text.substr(from, at - from));
  }
  out.append(text.substr(from));
  return out;
}

size_t occurrences(std::string_view text, std::string_view pattern) {
  size_t n = 0;
  for (size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size()))
    ++n;
  return n;
}

void checkRemoveAll(std::string_view text, std::string_view pattern) {
  std::string got = kalvoro::removeAll(text, pattern);
  if (got != naiveRemoveAll(text, pattern)) std::abort();
  if (got.size() != text.size() - occurrences(text, pattern) * pattern.size()) std::abort();
}

// The number read digit by digit: checked where the digit string is short
// enough that its value is exact in an int64 or a double.
void checkNumber(std::string_view text) {
  Number got = kalvoro::numberFromText(text);
  size_t i = text.find_first_not_of(std::string_view(" \t\r\n", 4));
  if (i == std::string_view::npos) i = text.size();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string digits;
  bool point = false;
  size_t decimals = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
    } else if (text[i] >= '0' && text[i] <= '9') {
      digits += text[i];
      decimals += point;
    } else {
      break;
    }
  }
  if (digits.empty()) {
    if (got.isReal || got.integer != 0) std::abort();
    return;
  }
  if (digits.size() > 15) return;
  int64_t value = std::stoll(digits);
  if (!point) {
    if (got.isReal || got.integer != (negative ? -value : value)) std::abort();
    return;
  }
  double expected = double(value) / std::pow(10.0, double(decimals));
  if (negative) expected = -expected;
  if (!got.isReal || std::fabs(got.real - expected) > 1e-15 * std::fabs(expected)) std::abort();
}

// Blank, the N text of a number, or the overflow marker.
bool validNumberField(std::string_view bytes) {
  if (bytes.find_first_not_of(' ') == std::string_view::npos) return true;
  if (bytes.find_first_not_of('*') == std::string_view::npos) return true;
  size_t first = bytes.find_first_not_of(' ');
  std::string_view rest = bytes.substr(first);
  if (rest[0] == '-') rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return rest.size() == 1 || rest[0] != '0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char separator = char(data[0]);
  const size_t patternLength = 1 + data[1] % 4;
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::string_view> lines;
  for (size_t from = 0;;) {
    size_t at = input.find(separator, from);
    lines.push_back(
        input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }

  kalvoro::testing::FakeConsole console;
  console.keys() = std::string(4 * lines.size() + 4, 'd');  // Default for every failure
  std::vector<kalvoro::GameRecord> games;
  kalvoro::GameTable streamed([&games](const kalvoro::GameRecord& game) { games.push_back(game); });
  auto defined = kalvoro::testing::createGameTable();
  uint32_t whiteLines = 0;
  for (std::string_view line : lines) {
    kalvoro::applyTagRules(streamed, line);
    kalvoro::testing::applyRulesAsDefined(*defined, line);
    whiteLines += line.find("[White ") != std::string_view::npos;
    for (std::string_view pattern : {std::string_view("[White \""), std::string_view("\"]")}) {
      checkRemoveAll(line, pattern);
    }
    if (line.size() >= patternLength) checkRemoveAll(line, line.substr(0, patternLength));
    checkNumber(line);
  }
  streamed.finish();
  if (games.size() != whiteLines) std::abort();
  if (defined->recordCount() != whiteLines) std::abort();
  for (uint32_t record = 1; record <= whiteLines; ++record) {
    const kalvoro::GameRecord& game = games[record - 1];
    defined->go(record);
    if (game.whiteText() != defined->getText(kalvoro::kWhite) ||
        game.blackText() != defined->getText(kalvoro::kBlack) ||
        game.resultText() != defined->getText(kalvoro::kResult) ||
        game.whiteElo != defined->getNumber(kalvoro::kWhiteElo) ||
        game.blackElo != defined->getNumber(kalvoro::kBlackElo)) {
      std::abort();
    }
  }

  bool overflowed = false;
  for (defined->goTop(); !defined->atEnd(); defined->skip()) {
    for (int field : {kalvoro::kWhiteElo, kalvoro::kBlackElo}) {
      std::string_view bytes = defined->getText(field);
      if (bytes.size() != 5 || !validNumberField(bytes)) std::abort();
      overflowed |= bytes == "*****";
    }
    if (defined->getText(kalvoro::kWhite).size() != 25) std::abort();
  }
  if (overflowed && console.shown().find("Data width error") == std::string::npos) std::abort();
  return 0;
}
