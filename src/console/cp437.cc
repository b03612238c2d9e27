// Placeholder: replaced by the full code page 437 table.
#include "console/cp437.h"

namespace kalvoro {

std::string_view cp437Glyph(unsigned char) { return "?"; }
char32_t cp437ToUnicode(unsigned char b) { return b; }
unsigned char unicodeToCp437(char32_t c) { return c < 0x100 ? static_cast<unsigned char>(c) : '?'; }
std::string cp437FromUtf8(std::string_view utf8) { return std::string(utf8); }
std::string utf8FromCp437(std::string_view cp437) { return std::string(cp437); }

}  // namespace kalvoro
