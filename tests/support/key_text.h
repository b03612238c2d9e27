// The keys a decoder made, as short text ("Char(97) Enter Mouse(3,2)"), so
// tests compare key sequences in one readable string.
#pragma once

#include <deque>
#include <string>

#include "console/key.h"

namespace kalvoro::testing {

inline std::string describeKeys(const std::deque<Key>& keys) {
  std::string out;
  for (const Key& k : keys) {
    if (!out.empty()) out += ' ';
    switch (k.kind) {
      case KeyKind::Char:
        out += "Char(" + std::to_string(k.ch) + ")";
        break;
      case KeyKind::Enter:
        out += "Enter";
        break;
      case KeyKind::Esc:
        out += "Esc";
        break;
      case KeyKind::Tab:
        out += "Tab";
        break;
      case KeyKind::BackTab:
        out += "BackTab";
        break;
      case KeyKind::Left:
        out += "Left";
        break;
      case KeyKind::Right:
        out += "Right";
        break;
      case KeyKind::AltC:
        out += "AltC";
        break;
      case KeyKind::MouseLeft:
        out += "Mouse(" + std::to_string(k.row) + "," + std::to_string(k.col) + ")";
        break;
      case KeyKind::Other:
        out += "Other";
        break;
    }
  }
  return out;
}

}  // namespace kalvoro::testing
