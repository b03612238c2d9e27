// The page's keys and clicks as the keyboard bytes a terminal sends, which
// the program's key decoder reads (console/key_decoder.h): a key as the
// press of platform/key_press.h gives it, a left click as an SGR mouse
// report. Pure, so the native build tests it too; the worker calls it
// through the exports of web_exports.cc.
#pragma once

#include <string>

#include "platform/key_press.h"

namespace kalvoro {

// Modifier bits, as the page's script sends them.
constexpr int kWebAlt = 1;
constexpr int kWebCtrl = 2;
constexpr int kWebShift = 4;

struct WebKey {
  KeyName name = KeyName::Other;  // by the numbers the page's script sends
  char32_t character = 0;
  int modifiers = 0;
};

// The bytes of one key press (empty for a key that types nothing).
std::string webKeyBytes(const WebKey& key);
// The bytes of a left click on the cell at (row, col), from 0.
std::string webClickBytes(int row, int col);

}  // namespace kalvoro
