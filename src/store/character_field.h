// How a C field holds a text: its first bytes, as many as the field is wide,
// then blanks to the field's end. The table of records and the streaming
// game table both write their C fields through this one function.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace kalvoro {

// Writes `text` into the field, cut or blank-padded to its width. The text
// may be the field's own bytes; then it is moved before the blanks go in.
// Otherwise the blanks go first over the whole width, which for a field of
// a width the compiler knows (a static extent, as the game table's) is a
// fill without a library call.
template <size_t kExtent>
inline __attribute__((always_inline)) void putCharacterText(std::span<char, kExtent> field,
                                                            std::string_view text) {
  const size_t n = std::min(text.size(), field.size());
  const bool apart =
      text.data() + text.size() <= field.data() || text.data() >= field.data() + field.size();
  if (apart) {
    std::memset(field.data(), ' ', field.size());
    std::memcpy(field.data(), text.data(), n);
  } else {
    std::memmove(field.data(), text.data(), n);
    std::memset(field.data() + n, ' ', field.size() - n);
  }
}

}  // namespace kalvoro
