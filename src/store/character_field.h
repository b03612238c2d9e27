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
// may be the field's own bytes: it is moved before the blanks go in.
inline void putCharacterText(std::span<char> field, std::string_view text) {
  const size_t n = std::min(text.size(), field.size());
  std::memmove(field.data(), text.data(), n);
  std::memset(field.data() + n, ' ', field.size() - n);
}

}  // namespace kalvoro
