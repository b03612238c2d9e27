/*
 * Converts between UTF-8 and UTF-16 by way of code points, splitting and joining surrogate pairs.
 */
#include "platform/windows/wide_text.h"

#include "platform/cp437.h"

namespace kalvoro {

std::wstring wideFromUtf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (char32_t c : decodeUtf8(utf8)) {
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
      // 0xDE00.
      c -= 0x10000;
      out += wchar_t(0xD800 + (c >> 10));
      out += wchar_t(0xDC00 + (c & 0x3FF));
    } else {
      out += wchar_t(c);
    }
  }
  return out;
}

std::u32string codePointsFromWide(std::wstring_view wide) {
  std::u32string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = char16_t(wide[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      char32_t low = char16_t(wide[i + 1]);
      // Without a fitting low half, i stays put and the next round reads that unit by itself.
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out += c;
  }
  return out;
}

std::string utf8FromWide(std::wstring_view wide) {
  return utf8FromUnicode(codePointsFromWide(wide));
}

}  // namespace kalvoro
