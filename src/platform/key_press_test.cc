#include "platform/key_press.h"

#include <gtest/gtest.h>

namespace kalvoro {
namespace {

// The bytes of each kind of press, as a terminal sends them.
TEST(KeyPressTest, EachPressGivesTheTerminalsBytes) {
  struct Case {
    KeyPress key;
    std::string bytes;
  };
  using enum KeyName;
  const Case cases[] = {
      {{Character, U'q'}, "q"},
      {{Character, U'é'}, "\x82"},  // its code page 437 byte
      {{Character, U'ж'}, "?"},     // none in the code page
      {{Character, 3, false, true}, "\x03"},
      {{Character, 0x1b, false, true}, "\x1b[27u"},  // Ctrl+[
      {{Character, U'c', true},
       "\x1b"
       "c"},
      {{Character, U'C', true, false, true},
       "\x1b"
       "c"},
      {{Character, U'@', true, true}, "@"},  // AltGr
      {{Character, U'x', true}, ""},
      {{Left, 0, true}, ""},  // Alt with any other key
      {{Character, 0}, ""},
      {{Left}, "\x1b[D"},
      {{Right}, "\x1b[C"},
      {{Up}, "\x1b[A"},
      {{Down}, "\x1b[B"},
      {{Escape}, "\x1b[27u"},
      {{Tab}, "\t"},
      {{Tab, 0, false, false, true}, "\x1b[Z"},
      {{Enter}, "\r"},
      {{Backspace}, "\x7f"},
      {{Other}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyPressBytes(c.key), c.bytes)
        << int(c.key.name) << " " << uint32_t(c.key.character) << " alt " << c.key.alt << " ctrl "
        << c.key.ctrl << " shift " << c.key.shift;
  }
}

}  // namespace
}  // namespace kalvoro
