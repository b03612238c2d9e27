#include "store/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kalvoro {
namespace {

constexpr auto kNone = std::nullopt;

struct IntegerCase {
  int64_t value;
  int width;
  std::optional<std::string> text;
};

TEST(NumberTextTest, IntegersRightAlignedOrNotFitting) {
  // The minus takes a position of its own: 99999 fits width 5, while -12345 needs six. INT64_MIN
  // has 19 digits and a sign, so it fits 20 but not 19.
  const IntegerCase cases[] = {
      {2650, 5, " 2650"},
      {0, 5, "    0"},
      {-1234, 5, "-1234"},
      {99999, 5, "99999"},
      {100000, 5, kNone},
      {-12345, 5, kNone},
      {-1, 1, kNone},
      {7, 1, "7"},
      {999999999, 9, "999999999"},
      {-99999999, 9, "-99999999"},
      {-100000000, 9, kNone},
      {1000000000, 9, kNone},
      {INT64_MAX, 19, "9223372036854775807"},
      {INT64_MIN, 20, "-9223372036854775808"},
      {INT64_MIN, 19, kNone},
      {5, 0, kNone},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(numberText(c.value, c.width), c.text) << c.value << " in width " << c.width;
    EXPECT_EQ(numberText(Number::ofInteger(c.value), c.width), c.text) << c.value;
  }
}

struct RealCase {
  double value;
  int width;
  std::optional<std::string> text;
};

TEST(NumberTextTest, RealsRoundHalfAwayFromZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // Fit is judged after rounding: 9999.5 grows to five digits and still fits, 99999.5 becomes
  // 100000 and does not. A value that rounds to 0 loses its sign. Magnitudes from 2^63 up, such as
  // 1e19, take the snprintf branch.
  const RealCase cases[] = {
      {2650.5, 5, " 2651"},
      {2650.49, 5, " 2650"},
      {-12.5, 5, "  -13"},
      {-0.4, 5, "    0"},
      {-0.5, 5, "   -1"},
      {0.5, 5, "    1"},
      {-0.0, 5, "    0"},
      {9999.5, 5, "10000"},
      {99999.4, 5, "99999"},
      {99999.5, 5, kNone},
      {-9999.4, 5, "-9999"},
      {-9999.5, 5, kNone},
      {1566.6666666666667, 5, " 1567"},
      {999999999.4, 9, "999999999"},
      {-99999999.5, 9, kNone},
      {inf, 9, kNone},
      {-inf, 9, kNone},
      {std::nan(""), 9, kNone},
      {1e19, 20, "10000000000000000000"},
      {-1e19, 21, "-10000000000000000000"},
      {1e300, 25, kNone},
      {-9.3e18, 9, kNone},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(numberText(c.value, c.width), c.text) << c.value << " in width " << c.width;
    EXPECT_EQ(numberText(Number::ofReal(c.value), c.width), c.text) << c.value;
  }
}

// Values just below a half: a first dropped digit 4, nines up to the 16th
// significant digit and a 17th of at least 2 round up; anything less does
// not, and neither does a value whose whole part is 0.
TEST(NumberTextTest, NearHalfRule) {
  // For 2650.4999999999995 the whole part has 4 digits, so 13 fraction digits are examined: a 4,
  // eleven nines, then a 5, which is at least 2, and the value rounds up.
  const RealCase cases[] = {
      {2650.4999999999995, 5, " 2651"},  // ...4999999999995452: 17th digit 5
      {2650.499999999999, 5, " 2650"},   // ...4999999999990905: 17th digit 0
      {-2650.4999999999995, 5, "-2651"},    {1.4999999999999993, 5, "    2"},  // 17th digit 3
      {1.4999999999999991, 5, "    1"},                                        // 17th digit 1
      {-1.4999999999999991, 5, "   -1"},    {12345.499999999993, 5, "12346"},  // 17th digit 2
      {12345.49999999999, 5, "12345"},                                         // 17th digit 0
      {99999.49999999999, 5, "99999"},  // a nine missing before the 17th
      {123456789.49999993, 9, "123456790"}, {123456789.49999991, 9, "123456789"},
      {0.49999999999999994, 5, "    0"},    {-0.49999999999999994, 5, "    0"},
  };
  for (const RealCase& c : cases) {
    // At the stream's default six digits, neighbouring cases would print alike in a failure
    // message.
    EXPECT_EQ(numberText(c.value, c.width), c.text) << std::setprecision(17) << c.value;
  }
}

TEST(NumberTextTest, WriteIntoFieldLeavesItUntouchedWhenTooWide) {
  std::string field = "abcde";
  // The cast picks an overload; a plain int would be ambiguous between int64_t and double.
  EXPECT_FALSE(writeNumberText(int64_t{100000}, field));
  EXPECT_FALSE(writeNumberText(99999.5, field));
  EXPECT_EQ(field, "abcde");
  EXPECT_TRUE(writeNumberText(-7.5, field));
  EXPECT_EQ(field, "   -8");
}

// integerFits against its definition, the length of the integer's decimal
// text, at every width and at the powers of ten on either side.
TEST(NumberTextTest, IntegerFitsWhenItsDecimalTextFits) {
  std::vector<int64_t> values = {0, std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::max()};
  for (int64_t power = 1; power <= std::numeric_limits<int64_t>::max() / 10; power *= 10) {
    for (int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (int64_t v : values) {
    for (size_t width = 0; width <= 21; ++width) {
      EXPECT_EQ(integerFits(v, width), std::to_string(v).size() <= width) << v << " in " << width;
    }
  }
}

TEST(NumberTextTest, ReadingFieldsBack) {
  const struct {
    std::string_view bytes;
    int64_t value;
  } cases[] = {
      {"     ", 0},
      {"*****", 0},
      {"", 0},
      {" 2650", 2650},
      {"-1234", -1234},
      {"  -13", -13},
      {"+42  ", 42},
      {"\t\r\n 7", 7},
      {"- 5  ", 0},
      {"--5  ", 0},
      {"12ab3", 12},
      {" 1 2 ", 1},
      {"999999999", 999999999},
      {"-99999999", -99999999},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"99999999999999999999999", INT64_MAX},
      {"-99999999999999999999999", INT64_MIN},
      {"9000000000000000000", 9000000000000000000},  // 19 digits, below the limit
      {"-9000000000000000009", -9000000000000000009},
      {"   9223372036854775808", INT64_MAX},  // one past the limit
  };
  for (const auto& c : cases) EXPECT_EQ(readNumberField(c.bytes), c.value) << '"' << c.bytes << '"';
}

// A field that passes the check must read back to the very bytes it holds,
// and every field that writeNumberText writes must pass it: a listing shows
// such a field as it stands.
TEST(NumberTextTest, IntegerFieldTextsDisplayAsTheyStand) {
  // Blanks, an optional minus, then digits without a leading zero to the end.
  auto plainRule = [](std::string_view bytes) {
    // A field of blanks only, or an empty one, has no digits and is refused here.
    size_t i = bytes.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    bool negative = bytes[i] == '-';
    std::string_view digits = bytes.substr(i + (negative ? 1 : 0));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    return digits[0] != '0' || (digits.size() == 1 && !negative);
  };
  std::mt19937 random(5);
  const char alphabet[] = "  --+0123456789*x.";
  for (int i = 0; i < 200000; ++i) {
    // Widths 1 to 12 reach both the bit-mask path (up to 8 bytes) and the loop for longer fields.
    // They also stay below the 18-digit limit, which plainRule does not have.
    size_t width = 1 + random() % 12;
    std::string bytes;
    // The subtraction keeps the terminating NUL out of the draw.
    for (size_t k = 0; k < width; ++k) bytes += alphabet[random() % (sizeof alphabet - 1)];
    ASSERT_EQ(isIntegerFieldText(bytes), plainRule(bytes)) << "[" << bytes << "]";
    if (isIntegerFieldText(bytes)) {
      EXPECT_EQ(numberText(readNumberField(bytes), int(width)), bytes) << "[" << bytes << "]";
    }
  }
  for (int i = 0; i < 200000; ++i) {
    int width = 1 + int(random() % 19);
    // The product stays below 4.3e14, so nothing overflows and the text never exceeds 18 digits.
    int64_t value = int64_t(random()) - int64_t(random()) * int64_t(random() % 100000);
    if (auto text = numberText(value / int64_t(1 + random() % 1000), width)) {
      EXPECT_TRUE(isIntegerFieldText(*text)) << "[" << *text << "]";
    }
  }
  for (const char* text : {"    0", "  -12", "99999", "    1"})
    EXPECT_TRUE(isIntegerFieldText(text));
  // "  +12" and " 12 " do read as 12, but would be rewritten differently, so they must not pass.
  for (const char* text : {"     ", "*****", "   -0", "  012", "  +12", " 12 ", "1 2", "-", ""})
    EXPECT_FALSE(isIntegerFieldText(text)) << "[" << text << "]";
}

}  // namespace
}  // namespace kalvoro
