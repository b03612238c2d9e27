#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace kalvoro {
namespace {

// Decodes a glyph known to be well-formed UTF-8.
char32_t codePoint(std::string_view utf8) {
  auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(utf8[i])); };
  switch (utf8.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    std::string_view glyph;
  };
  const Case cases[] = {
      {130, "é"}, {27, "←"},  {1, "☺"}, {0, " "},  {196, "─"}, {218, "┌"},
      {'A', "A"}, {127, "⌂"}, {7, "•"}, {13, "♪"}, {225, "ß"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << int(c.byte);
}

// No byte can act on a terminal: every glyph is one character outside the C0
// and C1 controls and DEL, and apart from 0 and 32 (both blank) no two bytes
// look alike.
TEST(Cp437, GlyphsAreDistinctPrintableCharacters) {
  std::set<std::string_view> seen;
  for (int b = 0; b < 256; ++b) {
    std::string_view g = cp437Glyph(static_cast<unsigned char>(b));
    ASSERT_FALSE(g.empty()) << b;
    char32_t c = codePoint(g);
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << b;
    if (b > 0) {
      EXPECT_EQ(cp437ToUnicode(static_cast<unsigned char>(b)), c) << b;
    }
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, UnicodeToCp437) {
  struct Case {
    char32_t c;
    unsigned char byte;
  };
  const Case cases[] = {
      {U'A', 'A'},
      {U' ', ' '},
      {U'é', 130},
      {U'ÿ', 0x98},
      {0xA0, 0xFF},
      {0x7F, 0x7F},
      {U'Ð', 0xD0},  // not in the page: same value
      {0x01, 0x01},
      {U'\t', 9},
      {U'ā', '?'},
      {U'€', '?'},
      {0x1F600, '?'},
      // The display glyphs of the control bytes are not characters of the page.
      {U'←', '?'},
      {U'☺', '?'},
      {U'○', '?'},
      {U'⌂', '?'},
      {U'¶', 0xB6},
  };
  for (const Case& c : cases) EXPECT_EQ(unicodeToCp437(c.c), c.byte) << std::hex << uint32_t(c.c);
}

TEST(Cp437, FromUtf8TakesInvalidBytesAsTheirOwnValue) {
  struct Case {
    std::string_view utf8;
    std::string_view cp437;
  };
  const Case cases[] = {
      {"game.pgn", "game.pgn"},
      {"M\xC3\xBCller \xC3\xA9.pgn", "M\x81ller \x82.pgn"},
      {"\xFF", "\x98"},                  // invalid byte: U+00FF, which is 0x98
      {"\xC3", "\xC3"},                  // cut short: U+00C3 is not in the page
      {"\xE2\x82", "\x83\x82"},          // cut short: two characters
      {"\xC0\x80", "\xC0\x80"},          // overlong form
      {"\xED\xA0\x80", "\xA1\xFF\x80"},  // a surrogate
      {"\xC4\x81", "?"},                 // U+0101
      {"\xF0\x9F\x98\x80x", "?x"},       // U+1F600
  };
  for (const Case& c : cases) EXPECT_EQ(cp437FromUtf8(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  EXPECT_EQ(cp437FromUtf8(utf8FromCp437(all)), all);
  EXPECT_EQ(utf8FromCp437("M\x81ller \x82"), "Müller é");
  // Controls in a name reach the file system as controls.
  EXPECT_EQ(utf8FromCp437("tab\tname\x7F\x01.pgn"), "tab\tname\x7F\x01.pgn");
}

// UTF-8 both ways at the edges of each length: the bytes of each character,
// and the decoding of those bytes back; beyond U+10FFFF and a sequence
// that starts with a byte above F4 are bytes of their own.
TEST(Cp437, Utf8AtTheEdgesOfEachLength) {
  struct Case {
    char32_t c;
    std::string_view utf8;
  };
  const Case cases[] = {
      {U'\x7F', "\x7F"},
      {U'\x80', "\xC2\x80"},
      {U'\x7FF', "\xDF\xBF"},
      {U'\x800', "\xE0\xA0\x80"},
      {U'\xFFFF', "\xEF\xBF\xBF"},
      {U'\x10000', "\xF0\x90\x80\x80"},
      {U'\x10FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromUnicode(std::u32string(1, c.c)), c.utf8) << std::hex << uint32_t(c.c);
    EXPECT_EQ(decodeUtf8(c.utf8), std::u32string(1, c.c)) << std::hex << uint32_t(c.c);
  }
  // A lone surrogate is encoded as it stands, and not decoded back.
  EXPECT_EQ(utf8FromUnicode(U"\xD800"), "\xED\xA0\x80");
  EXPECT_EQ(decodeUtf8("\xED\xA0\x80"), (std::u32string{0xED, 0xA0, 0x80}));
  EXPECT_EQ(decodeUtf8("\xED\xBF\xBF"), (std::u32string{0xED, 0xBF, 0xBF}));  // U+DFFF
  EXPECT_EQ(decodeUtf8("\xED\x9F\xBF"), std::u32string(1, 0xD7FF));
  EXPECT_EQ(decodeUtf8("\xEE\x80\x80"), std::u32string(1, 0xE000));
  EXPECT_EQ(decodeUtf8("\xF4\x90\x80\x80"), (std::u32string{0xF4, 0x90, 0x80, 0x80}));
  EXPECT_EQ(decodeUtf8("\xF5\x80\x80\x80"), (std::u32string{0xF5, 0x80, 0x80, 0x80}));
  EXPECT_EQ(decodeUtf8("\xE0\x9F\xBF"), (std::u32string{0xE0, 0x9F, 0xBF}));  // overlong
  EXPECT_EQ(decodeUtf8("\xF0\x8F\xBF\xBF"), (std::u32string{0xF0, 0x8F, 0xBF, 0xBF}));
}

}  // namespace
}  // namespace kalvoro
