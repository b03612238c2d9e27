// Numbers as numeric fields hold them: the N text (digits right-aligned in the
// field width, "-" just left of a negative value's first digit, no leading
// zeros), rounding of reals half away from zero, and reading a field back.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The integers whose N text (digits, and "-" before a negative value's)
// fits a field of w positions, for w from 0 to 19; from 19 on every 64-bit
// value fits.
inline constexpr int64_t kLowestFitting[] = {0,
                                             0,
                                             -9,
                                             -99,
                                             -999,
                                             -9999,
                                             -99999,
                                             -999999,
                                             -9999999,
                                             -99999999,
                                             -999999999,
                                             -9999999999,
                                             -99999999999,
                                             -999999999999,
                                             -9999999999999,
                                             -99999999999999,
                                             -999999999999999,
                                             -9999999999999999,
                                             -99999999999999999,
                                             -999999999999999999,
                                             INT64_MIN};
inline constexpr int64_t kHighestFitting[] = {-1,
                                              9,
                                              99,
                                              999,
                                              9999,
                                              99999,
                                              999999,
                                              9999999,
                                              99999999,
                                              999999999,
                                              9999999999,
                                              99999999999,
                                              999999999999,
                                              9999999999999,
                                              99999999999999,
                                              999999999999999,
                                              9999999999999999,
                                              99999999999999999,
                                              999999999999999999,
                                              INT64_MAX,
                                              INT64_MAX};

// Whether the N text of `value` fits in `width` positions. Every check of
// an integer against an N field's width is this one. Two compares with the
// width's bounds and no branch: the count and the tag rules ask it twice a
// game each.
constexpr bool integerFits(int64_t value, size_t width) {
  const size_t w = width - (width - 20) * size_t(width > 20);  // 20 and more: all
  return (value >= kLowestFitting[w]) & (value <= kHighestFitting[w]);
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
