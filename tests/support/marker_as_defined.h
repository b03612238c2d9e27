// Whether a line holds a line marker, as the marker is defined: the mark
// byte with one of the follower pairs right after it, anywhere in the line.
// What the tests and the line reader's fuzz target compare the scanners'
// findings with.
#pragma once

#include <string_view>

#include "intake/line_scan.h"

namespace kalvoro::testing {

inline bool heldBy(const LineMarker& marker, std::string_view line) {
  for (size_t i = 0; i + 2 < line.size(); ++i) {
    if (line[i] != marker.mark) continue;
    for (const auto& pair : marker.followers) {
      if (line[i + 1] == pair[0] && line[i + 2] == pair[1]) return true;
    }
  }
  return false;
}

}  // namespace kalvoro::testing
