#include "store/number_text.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kalvoro {

namespace {

// 2^63: below it the whole part of a real fits an unsigned 64-bit integer,
// even after rounding up.
constexpr double kTwo63 = 9223372036854775808.0;

// "00" to "99", for writing two digits per division.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `magnitude` leftwards, ending just before
// `end`; returns the first digit.
char* writeDigits(uint64_t magnitude, char* end) {
  char* p = end;
  while (magnitude >= 100) {
    const char* pair = kDigitPairs + 2 * (magnitude % 100);
    magnitude /= 100;
    *--p = pair[1];
    *--p = pair[0];
  }
  if (magnitude >= 10) {
    const char* pair = kDigitPairs + 2 * magnitude;
    *--p = pair[1];
    *--p = pair[0];
  } else {
    *--p = char('0' + magnitude);
  }
  return p;
}

// The count of decimal digits of `value` (1 for 0).
int digitCount(uint64_t value) {
  int count = 1;
  for (uint64_t rest = value; rest >= 10; rest /= 10) ++count;
  return count;
}

// Right-aligns `text` in `out` with blanks to its left; false if too long.
bool place(const char* text, size_t length, std::span<char> out) {
  if (length > out.size()) return false;
  size_t pad = out.size() - length;
  std::memset(out.data(), ' ', pad);
  std::memcpy(out.data() + pad, text, length);
  return true;
}

// The near-half rule on the exact decimal digits of a fraction 0.4 <= f < 0.5
// of a value whose whole part has `wholeDigits` (>= 1) digits: the first
// fraction digit is 4, the following ones up to the 16th significant digit
// are 9, and the 17th significant digit is at least 2.
bool nearHalf(double fraction, int wholeDigits) {
  // The value is at least 1, so its fraction is a whole multiple of 2^-52:
  // F / 2^52 exactly, and each further decimal digit is (F * 10) >> 52.
  constexpr uint64_t kOne = uint64_t(1) << 52;
  int last = 17 - wholeDigits;  // the 17th significant digit's place
  if (last < 2) return false;   // whole parts this long carry no such fraction
  uint64_t f = uint64_t(std::ldexp(fraction, 52));
  for (int position = 1; position <= last; ++position) {
    f *= 10;
    int digit = int(f >> 52);
    f &= kOne - 1;
    bool ok = position == 1 ? digit == 4 : position < last ? digit == 9 : digit >= 2;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool writeNumberText(int64_t value, std::span<char> out) {
  if (!integerFits(value, out.size())) return false;
  const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  // Straight into the field, right to left: this is the hot path of put.
  char* p = writeDigits(magnitude, out.data() + out.size());
  if (value < 0) *--p = '-';
  while (p != out.data()) *--p = ' ';
  return true;
}

bool realFieldValue(double value, size_t width, int64_t& out) {
  // Through its N text: the rounding rules live there.
  std::vector<char> field(width, ' ');
  if (!writeNumberText(value, std::span<char>(field))) return false;
  out = readNumberField(std::string_view(field.data(), field.size()));
  return true;
}

bool writeNumberText(double value, std::span<char> out) {
  if (!std::isfinite(value)) return false;
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  // Room for the sign and the 309 digits of the largest double.
  char buffer[320];
  char* p;
  char* end;
  if (magnitude < kTwo63) {
    double whole = std::floor(magnitude);
    double fraction = magnitude - whole;  // exact
    uint64_t rounded = uint64_t(whole);
    bool up = fraction >= 0.5 ||
              (rounded != 0 && fraction >= 0.4 && nearHalf(fraction, digitCount(rounded)));
    if (up) ++rounded;
    if (rounded == 0) negative = false;  // -0.4 and -0.0 give "0"
    end = buffer + sizeof buffer;
    p = writeDigits(rounded, end);
  } else {
    // A double this large is a whole number; printf gives its exact digits.
    int length = std::snprintf(buffer + 1, sizeof buffer - 1, "%.0f", magnitude);
    if (length <= 0 || size_t(length) >= sizeof buffer - 1) return false;
    p = buffer + 1;
    end = p + length;
  }
  if (negative) *--p = '-';
  return place(p, size_t(end - p), out);
}

std::optional<std::string> numberText(int64_t value, int width) {
  if (width <= 0) return std::nullopt;
  std::string text(size_t(width), ' ');
  if (!writeNumberText(value, text)) return std::nullopt;
  return text;
}

std::optional<std::string> numberText(double value, int width) {
  if (width <= 0) return std::nullopt;
  std::string text(size_t(width), ' ');
  if (!writeNumberText(value, text)) return std::nullopt;
  return text;
}

std::optional<std::string> numberText(const Number& value, int width) {
  return value.isReal ? numberText(value.real, width) : numberText(value.integer, width);
}

int64_t readNumberField(std::string_view bytes) {
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t magnitude = 0;
  if (end - p <= 18) {
    // Up to 18 digits cannot leave the range of the result.
    for (; p != end && *p >= '0' && *p <= '9'; ++p) magnitude = magnitude * 10 + uint64_t(*p - '0');
  } else {
    // Digits beyond the range of the result hold it at its limit.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
      uint64_t digit = uint64_t(*p - '0');
      magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
  }
  if (!negative) return int64_t(magnitude);
  return magnitude == uint64_t(1) << 63 ? INT64_MIN : -int64_t(magnitude);
}

// Fields of up to 8 bytes (all of the player table's numbers) are classified
// byte by byte into bit masks without a branch per byte: listings check four
// fields a row, and the widths of the values vary from row to row.
bool isIntegerFieldText(std::string_view bytes) {
  size_t width = bytes.size();
  if (width == 0) return false;
  if (width <= 8) {
    uint32_t blank = 0;
    uint32_t minus = 0;
    uint32_t digit = 0;
    for (size_t k = 0; k < width; ++k) {
      auto c = static_cast<unsigned char>(bytes[k]);
      blank |= uint32_t(c == ' ') << k;
      minus |= uint32_t(c == '-') << k;
      digit |= uint32_t(unsigned(c - '0') < 10) << k;
    }
    uint32_t afterBlanks = blank + 1;  // one bit, when the blanks lead
    if ((blank & afterBlanks) != 0) return false;
    if (minus != 0 && minus != afterBlanks) return false;
    uint32_t first = minus != 0 ? afterBlanks << 1 : afterBlanks;
    uint32_t all = (uint32_t(1) << width) - 1;
    if (digit != (all & ~(blank | minus)) || (digit & first) == 0) return false;
    if (bytes[size_t(std::countr_zero(first))] == '0') return digit == first && minus == 0;
    return true;
  }
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  bool negative = i < bytes.size() && bytes[i] == '-';
  if (negative) ++i;
  size_t first = i;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
  size_t digits = i - first;
  if (i != bytes.size() || digits == 0) return false;
  if (bytes[first] == '0') return digits == 1 && !negative;
  return digits <= 18;  // within what reads back exactly
}

}  // namespace kalvoro
