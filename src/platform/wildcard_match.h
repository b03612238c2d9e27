// Wildcard matching of one name component, as the file test does it where
// the system has no directory search with wildcards of its own (POSIX, the
// web page): "*" matches any run of characters, "?" one character (a byte
// that is not valid UTF-8 counting as one character).
#pragma once

#include <string_view>

namespace kalvoro {

// True when `pattern` (a last name component with "*" and "?") matches `name`.
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace kalvoro
