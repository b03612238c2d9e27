// Code page 437: the byte-to-character table, the UTF-8 glyphs a terminal
// shows for each byte, and the conversions between code page 437 text and
// UTF-8 used for the command line.
#include "platform/cp437.h"

#include <array>

namespace kalvoro {

namespace {

// The Unicode character of every byte. Bytes 1 to 31 and 127 are the display
// characters of the code page (smileys, arrows, the house), not controls.
constexpr std::array<char32_t, 256> kUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct Utf8Glyph {
  char bytes[4] = {};
  unsigned char size = 0;
};

constexpr Utf8Glyph encodeUtf8(char32_t c) {
  Utf8Glyph g;
  auto put = [&g](unsigned v) { g.bytes[g.size++] = static_cast<char>(v); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return g;
}

// What a terminal shows for each byte: byte 0 as a blank, every other byte as
// its character.
constexpr std::array<Utf8Glyph, 256> kGlyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (int b = 0; b < 256; ++b) glyphs[b] = encodeUtf8(b == 0 ? U' ' : kUnicode[b]);
  return glyphs;
}();

void appendUtf8(std::string& out, char32_t c) {
  Utf8Glyph g = encodeUtf8(c);
  out.append(g.bytes, g.size);
}

// Decodes one UTF-8 character at the front of `in` and removes it. A byte
// that does not start a valid, shortest-form character counts as the
// character of the same value.
char32_t takeUtf8(std::string_view& in) {
  auto byte = [&in](size_t i) { return static_cast<unsigned char>(in[i]); };
  unsigned char lead = byte(0);
  size_t size = 1;
  char32_t c = lead;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, c = lead & 0x07, min = 0x10000;
  }
  if (size > 1) {
    bool valid = in.size() >= size;
    for (size_t i = 1; valid && i < size; ++i) {
      valid = (byte(i) & 0xC0) == 0x80;
      c = (c << 6) | (byte(i) & 0x3F);
    }
    if (!valid || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      size = 1;
      c = lead;
    }
  }
  in.remove_prefix(size);
  return c;
}

}  // namespace

std::string_view cp437Glyph(unsigned char byte) {
  const Utf8Glyph& g = kGlyphs[byte];
  return {g.bytes, g.size};
}

char32_t cp437ToUnicode(unsigned char byte) { return kUnicode[byte]; }

char32_t cp437TextToUnicode(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F ? char32_t(byte) : kUnicode[byte];
}

unsigned char unicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  for (int b = 0x80; b < 256; ++b) {
    if (kUnicode[b] == c) return static_cast<unsigned char>(b);
  }
  return c < 0x100 ? static_cast<unsigned char>(c) : '?';
}

std::u32string decodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) out += takeUtf8(utf8);
  return out;
}

std::string cp437FromUnicode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += static_cast<char>(unicodeToCp437(c));
  return out;
}

std::string utf8FromUnicode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

std::string cp437FromUtf8(std::string_view utf8) { return cp437FromUnicode(decodeUtf8(utf8)); }

std::string utf8FromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char b : cp437) appendUtf8(out, cp437TextToUnicode(b));
  return out;
}

}  // namespace kalvoro
