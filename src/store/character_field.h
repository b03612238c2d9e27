// How a C field holds a text: its first bytes, as many as the field is wide,
// then blanks to the field's end. The table of records and the streaming
// game table both write their C fields through this one function.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace kalvoro {

// Writes `text` into the field, cut or blank-padded to its width. A field
// of a width the compiler knows (a static extent: the game table's, whose
// texts come from the line read, never from the field) takes the blanks
// first over its whole width, a fill without a library call. Any other may
// be given its own bytes: they are moved before the blanks go in.
template <size_t kExtent>
inline __attribute__((always_inline)) void putCharacterText(std::span<char, kExtent> field,
                                                            std::string_view text) {
  const size_t n = std::min(text.size(), field.size());
  if constexpr (kExtent != std::dynamic_extent) {
    // The compiler copies by the text's length here (see game_table.h).
    std::memset(field.data(), ' ', field.size());  // GCOVR_EXCL_BR_LINE
    std::memcpy(field.data(), text.data(), n);     // GCOVR_EXCL_BR_LINE
  } else {
    std::memmove(field.data(), text.data(), n);
    std::memset(field.data() + n, ' ', field.size() - n);
  }
}

}  // namespace kalvoro
