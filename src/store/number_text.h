// Numbers as numeric fields hold them: the N text (digits right-aligned in the
// field width, "-" just left of a negative value's first digit, no leading
// zeros), rounding of reals half away from zero, and reading a field back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalvoro {

// A number as put takes it: an integer or a real.
struct Number {
  bool isReal = false;
  int64_t integer = 0;
  double real = 0;

  static Number ofInteger(int64_t v) { return {false, v, 0}; }
  static Number ofReal(double v) { return {true, 0, v}; }
};

// Whether the N text of `value` (its digits, and "-" before a negative
// value's) fits in `width` positions. Every check of an integer against an
// N field's width is this one. A compare with a power of ten: the count
// calls it twice a game.
constexpr bool integerFits(int64_t value, size_t width) {
  constexpr uint64_t kPowersOfTen[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  // The positions left for the digits; 20 or more hold any 64-bit value.
  const size_t room = value < 0 ? (width == 0 ? 0 : width - 1) : width;
  if (room >= std::size(kPowersOfTen)) return true;
  return room > 0 && magnitude < kPowersOfTen[room];
}

// The value an N field of `width` reads after a put of the real `value`,
// or false when it does not fit.
bool realFieldValue(double value, size_t width, int64_t& out);

// The value an N field of `width` reads after a put of `value`, or false
// when the value does not fit. Inline for the usual integer, as the tag
// rules put two a game.
inline bool numberFieldValue(const Number& value, size_t width, int64_t& out) {
  if (value.isReal) return realFieldValue(value.real, width, out);
  if (!integerFits(value.integer, width)) return false;
  out = value.integer;
  return true;
}

// The N text of `value` in `width` positions, or nullopt when it does not fit.
std::optional<std::string> numberText(int64_t value, int width);
std::optional<std::string> numberText(double value, int width);
std::optional<std::string> numberText(const Number& value, int width);

// The same, written straight into a field's bytes (the width is out.size()).
// Returns false, leaving `out` untouched, when the number does not fit.
bool writeNumberText(int64_t value, std::span<char> out);
bool writeNumberText(double value, std::span<char> out);

// Reads a field's bytes as a number: leading blanks, tabs, CR and LF skipped,
// one sign, digits up to the first other byte; no digits give 0.
int64_t readNumberField(std::string_view bytes);

// Whether the bytes are exactly what writeNumberText writes into a field of
// their width for the integer they read as: blanks, an optional minus, and
// digits without a leading zero (or "0" alone) to the end. Such a field
// displays as its own bytes.
bool isIntegerFieldText(std::string_view bytes);

}  // namespace kalvoro
