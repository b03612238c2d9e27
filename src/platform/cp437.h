// Code page 437: the character set in which the console shows every byte.
// The glyph table maps each byte to the UTF-8 form of its character (byte 130
// is "é", 27 is "←", 1 is "☺", 0 a blank), so no byte of a game file can reach
// a terminal as a control sequence. File names and the command line use the
// code page's own character table instead, in which bytes 0-31 and 127 are
// the control characters U+0000-U+001F and U+007F: a name with a tab in it
// must reach the file system with that tab, not with the glyph shown for it.
#pragma once

#include <string>
#include <string_view>

namespace kalvoro {

// The UTF-8 text of the code page 437 character with this byte value.
std::string_view cp437Glyph(unsigned char byte);
// The Unicode character shown for this byte (the display glyph table).
char32_t cp437ToUnicode(unsigned char byte);
// The Unicode character of this byte as text (the character table: controls
// stay controls).
char32_t cp437TextToUnicode(unsigned char byte);
// The code page 437 byte of a Unicode character by the character table: its
// byte when code page 437 has it, else the same value below U+0100, else '?'.
unsigned char unicodeToCp437(char32_t c);

// Decodes UTF-8; a byte that does not start a valid, shortest-form character
// counts as the character of the same value.
std::u32string decodeUtf8(std::string_view utf8);
// The UTF-8 form of Unicode text (a lone surrogate encoded as it stands).
std::string utf8FromUnicode(std::u32string_view text);
// Each character converted with unicodeToCp437.
std::string cp437FromUnicode(std::u32string_view text);
std::string cp437FromUtf8(std::string_view utf8);
// The UTF-8 form of code page 437 text (via cp437TextToUnicode): a file
// name as the file system takes it.
std::string utf8FromCp437(std::string_view cp437);

}  // namespace kalvoro
