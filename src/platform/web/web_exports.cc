// What the page's worker calls in the module (web_keys.h and the code page
// table), so that the keys and the glyphs the page shows follow the same
// code as the other systems'. Each writes into the caller's buffer and
// returns the bytes written (0 when they do not fit).
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/web/web_keys.h"

namespace {

int copyOut(std::string_view bytes, char* out, int capacity) {
  if (capacity < 0 || bytes.size() > size_t(capacity)) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return int(bytes.size());
}

}  // namespace

extern "C" {

int kalvoroWebKeyBytes(int name, int character, int modifiers, char* out, int capacity) {
  using namespace kalvoro;
  if (name < 0 || name > int(KeyName::Other)) return 0;
  WebKey key{KeyName(name), char32_t(character), modifiers};
  return copyOut(webKeyBytes(key), out, capacity);
}

int kalvoroWebClickBytes(int row, int col, char* out, int capacity) {
  return copyOut(kalvoro::webClickBytes(row, col), out, capacity);
}

// The glyph the console shows for a byte, as UTF-8 (byte 0 a blank).
int kalvoroWebGlyph(int byte, char* out, int capacity) {
  return copyOut(
      byte == 0 ? std::string_view(" ") : kalvoro::cp437Glyph(static_cast<unsigned char>(byte)),
      out, capacity);
}
}
