// Text between the program's UTF-8 and the UTF-16 of the Windows
// wide-character API: names go to every file call as UTF-16, the command
// line comes back from the system as UTF-16 and is handed on as code points.
#pragma once

#include <string>
#include <string_view>

namespace kalvoro {

// UTF-16 of a UTF-8 text (a byte that is not valid UTF-8 counts as the
// character of the same value, as decodeUtf8 reads it).
std::wstring wideFromUtf8(std::string_view utf8);
// The code points of a UTF-16 text; a surrogate without its partner stays
// as its own value.
std::u32string codePointsFromWide(std::wstring_view wide);
// UTF-8 of a UTF-16 text (a lone surrogate is encoded as it stands).
std::string utf8FromWide(std::wstring_view wide);

}  // namespace kalvoro
