// Code page 437: the character set in which the console shows every byte.
// The glyph table maps each byte to the UTF-8 form of its character (byte 130
// is "é", 27 is "←", 1 is "☺", 0 a blank), so no byte of a game file can reach
// a terminal as a control sequence. The reverse direction serves the command
// line, which arrives as Unicode.
#pragma once

#include <string>
#include <string_view>

namespace kalvoro {

// The UTF-8 text of the code page 437 character with this byte value.
std::string_view cp437Glyph(unsigned char byte);
// The Unicode code point of the code page 437 character with this byte value.
char32_t cp437ToUnicode(unsigned char byte);
// The code page 437 byte of a Unicode character: its byte when code page 437
// has it, else the same value below U+0100, else '?'.
unsigned char unicodeToCp437(char32_t c);

// Decodes UTF-8 (a byte that is not valid UTF-8 counts as the character of the
// same value) and converts each character with unicodeToCp437.
std::string cp437FromUtf8(std::string_view utf8);
// The UTF-8 form of code page 437 bytes (via cp437ToUnicode).
std::string utf8FromCp437(std::string_view cp437);

}  // namespace kalvoro
