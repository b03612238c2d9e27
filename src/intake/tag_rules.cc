#include "intake/tag_rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "intake/game_table.h"
#include "intake/uninitialized_array.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace kalvoro {

namespace {

enum class RuleKind { AppendText, PutText, PutNumber };

struct TagRule {
  std::string_view testText;     // looked for anywhere in the line
  std::string_view openingText;  // the test text and a double quote
  GameField field;
  RuleKind kind;
};

// The five rules, in the order they are applied to a line.
constexpr TagRule kRules[] = {
    {"[White ", "[White \"", kWhite, RuleKind::AppendText},
    {"[Black ", "[Black \"", kBlack, RuleKind::PutText},
    {"[Result ", "[Result \"", kResult, RuleKind::PutText},
    {"[WhiteElo ", "[WhiteElo \"", kWhiteElo, RuleKind::PutNumber},
    {"[BlackElo ", "[BlackElo \"", kBlackElo, RuleKind::PutNumber},
};

constexpr std::string_view kClosingText = "\"]";

// "[" and the two bytes that follow it in the test texts, each pair once;
// the places left over repeat the first.
constexpr LineMarker tagLineMarkerOf(const TagRule* rules, size_t ruleCount) {
  LineMarker marker{'[', {}};
  size_t count = 0;
  for (size_t r = 0; r < ruleCount; ++r) {
    std::array<char, 2> pair{rules[r].testText[1], rules[r].testText[2]};
    bool known = false;
    for (size_t i = 0; i < count; ++i) known = known || marker.followers[i] == pair;
    if (known) continue;
    if (count == marker.followers.size()) throw "more followers than a line marker holds";
    marker.followers[count++] = pair;
  }
  for (size_t i = count; i < marker.followers.size(); ++i)
    marker.followers[i] = marker.followers[0];
  return marker;
}
constexpr LineMarker kTagLineMarker = tagLineMarkerOf(kRules, std::size(kRules));
static_assert(std::all_of(std::begin(kRules), std::end(kRules), [](const TagRule& rule) {
  return rule.testText.size() >= 3 && rule.testText[0] == '[';
}));

// True when the bytes at p (with `left` bytes to the end of the line) begin
// with `text`; for a text of the rule table the compiler makes no call.
inline bool hasText(const char* p, size_t left, std::string_view text) {
  return left >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

// The rule whose test text begins at this "[", as a bit (0 for none). The
// byte after the "[" picks the one or two rules that may match. Inlined into
// the usual tag line's path, where it is called once a line.
inline __attribute__((always_inline)) unsigned ruleAt(const char* p, size_t left) {
  auto bitIf = [&](unsigned rule) {
    return hasText(p, left, kRules[rule].testText) ? 1u << rule : 0;
  };
  if (left < 2) return 0;
  switch (p[1]) {
    case 'W':
      return bitIf(0) | bitIf(3);  // White, WhiteElo
    case 'B':
      return bitIf(1) | bitIf(4);  // Black, BlackElo
    case 'R':
      return bitIf(2);  // Result
    default:
      return 0;
  }
}

// The leftmost occurrence of a non-empty pattern in [p, end), or null.
const char* findText(const char* p, const char* end, std::string_view pattern) {
  while (static_cast<size_t>(end - p) >= pattern.size()) {
    p = static_cast<const char*>(
        std::memchr(p, pattern[0], static_cast<size_t>(end - p) - pattern.size() + 1));
    if (!p) return nullptr;
    if (std::memcmp(p + 1, pattern.data() + 1, pattern.size() - 1) == 0) return p;
    ++p;
  }
  return nullptr;
}

// Copies the `size` bytes at `text` to `out` without the occurrences of a
// non-empty pattern, and returns the count copied. Occurrences are taken
// left to right from the bytes as given: the search goes on after each
// removed occurrence, so bytes that only meet across a removed occurrence
// never form a new one. `out` may be `text`: kept bytes only move down.
size_t removeInto(const char* text, size_t size, std::string_view pattern, char* out) {
  const char* end = text + size;
  size_t count = 0;
  for (const char* from = text;;) {
    const char* at = findText(from, end, pattern);
    size_t keep = static_cast<size_t>((at ? at : end) - from);
    std::memmove(out + count, from, keep);
    count += keep;
    if (!at) return count;
    from = at + pattern.size();
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The usual rating, a few plain digits, is read here; anything else by the
// general rule (which gives the same for those digits).
inline __attribute__((always_inline)) Number numberOf(std::string_view text) {
  if (!text.empty() && text.size() <= 9) {
    uint64_t value = 0;
    bool plain = true;
    for (char c : text) {
      unsigned digit = unsigned(static_cast<unsigned char>(c)) - '0';
      plain &= digit <= 9;
      value = value * 10 + digit;
    }
    if (plain) return Number::ofInteger(int64_t(value));
  }
  return numberFromText(text);
}

// Rule `r` of the table on its value: each rule's own put, chosen at compile
// time.
template <size_t r>
inline __attribute__((always_inline)) void applyRule(GameTable& games, std::string_view value) {
  constexpr TagRule rule = kRules[r];
  if constexpr (rule.kind == RuleKind::AppendText) games.append();
  if constexpr (rule.kind == RuleKind::PutNumber) {
    games.put<rule.field>(numberOf(value));
  } else {
    games.put<rule.field>(value);
  }
}

// The word a load of up to eight bytes gives.
constexpr uint64_t wordOf(std::string_view bytes) {
  uint64_t word = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    size_t shift = std::endian::native == std::endian::little ? i : 7 - i;
    word |= uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * shift);
  }
  return word;
}

// How a rule's opening text starts a line, as words to compare loads with:
// its first eight bytes (every opening text has eight or more), and the
// rest of it (up to four bytes) with the mask of the bytes that belong to
// it. (cppcheck does not see the members read through the constexpr table.)
struct RuleStart {
  uint64_t head;      // cppcheck-suppress unusedStructMember
  uint32_t rest;      // cppcheck-suppress unusedStructMember
  uint32_t restMask;  // cppcheck-suppress unusedStructMember
};

constexpr RuleStart startOf(const TagRule& rule) {
  std::string_view rest = rule.openingText.substr(8);
  uint32_t word = 0;
  uint32_t mask = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    size_t shift = std::endian::native == std::endian::little ? i : 3 - i;
    word |= uint32_t(static_cast<unsigned char>(rest[i])) << (8 * shift);
    mask |= uint32_t(0xff) << (8 * shift);
  }
  return {wordOf(rule.openingText.substr(0, 8)), word, mask};
}

template <size_t... I>
constexpr std::array<RuleStart, sizeof...(I)> startsOf(std::index_sequence<I...>) {
  return {startOf(kRules[I])...};
}
constexpr auto kRuleStarts = startsOf(std::make_index_sequence<std::size(kRules)>());

// The one rule whose opening text a line's first eight bytes may begin: its
// index plus one by a few bits of the second and seventh bytes, which tell
// the five opening texts apart (0: none); the same bits in either byte
// order. The load is then compared whole.
constexpr size_t kRuleSlots = 32;
constexpr size_t ruleSlotOf(uint64_t head) {
  return size_t(((head >> 8) ^ (head >> 48)) & (kRuleSlots - 1));
}
constexpr std::array<uint8_t, kRuleSlots> ruleSlotsOf() {
  std::array<uint8_t, kRuleSlots> slots{};
  for (size_t r = 0; r < kRuleStarts.size(); ++r) {
    if (slots[ruleSlotOf(kRuleStarts[r].head)] != 0) throw "two rules share a slot";
    slots[ruleSlotOf(kRuleStarts[r].head)] = uint8_t(r + 1);
  }
  return slots;
}
constexpr std::array<uint8_t, kRuleSlots> kRuleSlotTable = ruleSlotsOf();
static_assert(std::all_of(std::begin(kRules), std::end(kRules), [](const TagRule& rule) {
  return rule.openingText.size() >= 8 && rule.openingText.size() <= 12 &&
         rule.openingText.find('[', 1) == std::string_view::npos &&
         rule.openingText.find('"') == rule.openingText.size() - 1;
}));

// The masks of the bytes equal to '[' and to '"' among the 16 at p, where
// the build has 16-byte compares (SSE2, WebAssembly SIMD).
#if defined(__SSE2__)
constexpr bool kFramingMasks = true;
inline void framingMasks(const char* p, uint32_t& brackets, uint32_t& quotes) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  brackets = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('['))));
  quotes = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
}
#elif defined(__wasm_simd128__)
constexpr bool kFramingMasks = true;
inline void framingMasks(const char* p, uint32_t& brackets, uint32_t& quotes) {
  const v128_t bytes = wasm_v128_load(p);
  brackets = uint32_t(uint16_t(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, wasm_i8x16_splat('[')))));
  quotes = uint32_t(uint16_t(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, wasm_i8x16_splat('"')))));
}
#else
constexpr bool kFramingMasks = false;
inline void framingMasks(const char*, uint32_t& brackets, uint32_t& quotes) {
  brackets = quotes = 0;
}
#endif

// Whether the line's only "[" is its first byte and its only double quotes
// stand at `open` - 1 and at `close`: for a line of 16 to 64 bytes, the
// places of both bytes as bit masks, made 16 bytes at a time with loads kept
// inside the line; otherwise the bytes between are looked at one by one.
inline __attribute__((always_inline)) bool onlyFramingMarks(std::string_view line, size_t open,
                                                            size_t close) {
  if (kFramingMasks && line.size() >= 16 && line.size() <= 64) {
    uint64_t brackets = 0;
    uint64_t quotes = 0;
    auto take = [&](size_t at) __attribute__((always_inline)) {
      uint32_t b, q;
      framingMasks(line.data() + at, b, q);
      brackets |= uint64_t(b) << at;
      quotes |= uint64_t(q) << at;
    };
    // The first and last 16 bytes, and those between for a line of more
    // than 32 bytes.
    take(0);
    for (size_t at = 16; at + 16 < line.size(); at += 16) take(at);
    take(line.size() - 16);
    return brackets == 1 && quotes == ((uint64_t(1) << (open - 1)) | (uint64_t(1) << close));
  }
  for (size_t i = open; i < close; ++i) {
    if (line[i] == '[' || line[i] == '"') return false;
  }
  return true;
}

template <size_t... I>
inline __attribute__((always_inline)) void applyRuleAt(GameTable& games, size_t r,
                                                       std::string_view value,
                                                       std::index_sequence<I...>) {
  // Each rule's call with its own constants, so that its kind and field fold away.
  (void)((r == I ? (applyRule<I>(games, value), true) : false) || ...);
}

// The usual tag line: one rule's opening text at its start, the closing text
// at its end, and neither "[" nor a double quote between them. Such a line
// holds no other "[" and so no other rule's test text, and the removals
// leave the bytes between: the value is taken where it stands. False, with
// nothing done, for any other line.
inline __attribute__((always_inline)) bool applyUsualLine(GameTable& games, std::string_view line) {
  // 12 bytes at least: the opening text's first eight and the four after
  // them are loaded at once (a line that short is a rare one).
  if (line.size() < 12) return false;
  uint64_t head;
  std::memcpy(&head, line.data(), 8);
  size_t slot = kRuleSlotTable[ruleSlotOf(head)];
  if (slot == 0 || kRuleStarts[slot - 1].head != head) return false;
  const size_t r = slot - 1;
  uint32_t rest;
  std::memcpy(&rest, line.data() + 8, 4);
  const size_t open = kRules[r].openingText.size();
  const size_t close = line.size() - kClosingText.size();
  if ((rest & kRuleStarts[r].restMask) != kRuleStarts[r].rest || close < open ||
      line[close] != kClosingText[0] || line[close + 1] != kClosingText[1] ||
      !onlyFramingMarks(line, open, close)) {
    return false;
  }
  applyRuleAt(games, r, line.substr(open, close - open),
              std::make_index_sequence<std::size(kRules)>());
  return true;
}

// The rules on one line other than the usual tag line.
[[gnu::noinline]] void applyRulesToOtherLine(GameTable& games, std::string_view line) {
  // Another tag line with "[" only at its start and no rule's test text
  // there (every line reaches here when all lines are read) holds none.
  if (line.size() >= 2 && line[0] == '[' && ruleAt(line.data(), line.size()) == 0 &&
      !std::memchr(line.data() + 1, '[', line.size() - 1)) {
    return;
  }

  // Every test text begins with "[", so only the positions of "[" are
  // examined; a line without one (move text, blank lines) costs one memchr.
  if (line.empty()) return;
  const char* data = line.data();
  const char* end = data + line.size();
  const char* p = static_cast<const char*>(std::memchr(data, '[', line.size()));
  if (!p) return;
  unsigned matched = 0;
  for (;;) {
    matched |= ruleAt(p, static_cast<size_t>(end - p));
    if (++p == end) break;
    p = static_cast<const char*>(std::memchr(p, '[', static_cast<size_t>(end - p)));
    if (!p) break;
  }
  if (matched == 0) return;

  std::unique_ptr<char[]> buffer;
  for (unsigned i = 0; i < std::size(kRules); ++i) {
    if (!(matched & (1u << i))) continue;
    const TagRule& rule = kRules[i];
    // The two removals, in a buffer of the line's size.
    if (!buffer) buffer = uninitializedArray<char>(line.size());
    size_t size = removeInto(data, line.size(), rule.openingText, buffer.get());
    size = removeInto(buffer.get(), size, kClosingText, buffer.get());
    applyRuleAt(games, i, std::string_view(buffer.get(), size),
                std::make_index_sequence<std::size(kRules)>());
  }
}

}  // namespace

// The usual tag line is dealt with inline, the others in a call of their
// own, so that the usual one costs few instructions.
void applyTagRules(GameTable& games, std::string_view line) {
  if (!applyUsualLine(games, line)) applyRulesToOtherLine(games, line);
}

const LineMarker& tagLineMarker() { return kTagLineMarker; }

std::string removeAll(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return std::string(text);
  std::string out(text.size(), '\0');
  out.resize(removeInto(text.data(), text.size(), pattern, out.data()));
  return out;
}

Number numberFromText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }

  // Digits with at most one decimal point. The value is kept exactly in 64
  // bits while it fits.
  const size_t start = i;
  uint64_t value = 0;
  bool fits = true;
  bool point = false;
  size_t digits = 0;
  size_t decimals = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) break;
    ++digits;
    if (point) ++decimals;
    unsigned d = static_cast<unsigned>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) fits = false;
    value = value * 10 + d;
  }
  if (digits == 0) return Number::ofInteger(0);

  constexpr uint64_t kMaxMagnitude = uint64_t(std::numeric_limits<int64_t>::max());
  if (!point && fits && value <= kMaxMagnitude) {
    int64_t v = static_cast<int64_t>(value);
    return Number::ofInteger(negative ? -v : v);
  }
  // A real: all the digits over 10 to the count of decimals, rounded once to
  // the nearest double. "digits e-decimals" needs no locale's decimal point.
  std::string form;
  form.reserve(digits + 24);
  for (size_t k = start; k < i; ++k) {
    if (text[k] != '.') form += text[k];
  }
  form += "e-" + std::to_string(decimals);
  double real = std::strtod(form.c_str(), nullptr);
  return Number::ofReal(negative ? -real : real);
}

}  // namespace kalvoro
