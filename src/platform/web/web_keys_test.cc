/*
 * Runs page keys and clicks through webKeyBytes and webClickBytes and, where bytes are expected,
 * feeds them to a KeyDecoder and checks the key that comes out. Encoder and decoder are thus held
 * to each other, not to literal byte strings; only keys that type nothing are compared directly,
 * with the empty string.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <deque>

#include "console/key_decoder.h"

namespace kalvoro {
namespace {

// Each page key as the terminal's key decoder reads it: the bytes must be
// the ones the decoder turns into that key.
TEST(WebKeysTest, EachKeyDecodesAsTheKeyThePageNamed) {
  struct Case {
    WebKey key;
    KeyKind kind;
    // 0 for every kind but Char.
    unsigned char ch;
  };
  // Ctrl with c gives 99 - 96 = 3; Alt held as well skips that step, so '@' stays.
  const Case cases[] = {
      {{KeyName::Character, U'q', 0}, KeyKind::Char, 'q'},
      {{KeyName::Character, U'R', kWebShift}, KeyKind::Char, 'R'},
      {{KeyName::Character, U'é', 0}, KeyKind::Char, 130},  // its code page 437 byte
      {{KeyName::Character, U'ж', 0}, KeyKind::Char, '?'},  // none in the code page
      {{KeyName::Character, U'c', kWebAlt}, KeyKind::AltC, 0},
      {{KeyName::Character, U'C', kWebAlt | kWebShift}, KeyKind::AltC, 0},
      {{KeyName::Character, U'c', kWebCtrl}, KeyKind::Char, 3},
      {{KeyName::Character, U'@', kWebAlt | kWebCtrl}, KeyKind::Char, '@'},  // AltGr
      {{KeyName::Left, 0, 0}, KeyKind::Left, 0},
      {{KeyName::Right, 0, 0}, KeyKind::Right, 0},
      {{KeyName::Escape, 0, 0}, KeyKind::Esc, 0},
      {{KeyName::Tab, 0, 0}, KeyKind::Tab, 0},
      {{KeyName::Tab, 0, kWebShift}, KeyKind::BackTab, 0},
      {{KeyName::Enter, 0, 0}, KeyKind::Enter, 0},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(true);
    std::deque<Key> keys;
    decoder.feed(webKeyBytes(c.key), keys);
    // Stops the test here, as keys[0] below needs an entry.
    ASSERT_EQ(keys.size(), 1u) << int(c.key.name) << " " << uint32_t(c.key.character);
    EXPECT_EQ(keys[0].kind, c.kind) << uint32_t(c.key.character);
    EXPECT_EQ(keys[0].ch, c.ch) << uint32_t(c.key.character);
  }
}

TEST(WebKeysTest, KeysThatTypeNothingGiveNoBytes) {
  // Ctrl with '5' is neither a letter nor '[', so it turns into KeyName::Other.
  for (WebKey key : {WebKey{KeyName::Other, 0, 0}, WebKey{KeyName::Character, U'x', kWebAlt},
                     WebKey{KeyName::Character, U'5', kWebCtrl}}) {
    EXPECT_EQ(webKeyBytes(key), "") << uint32_t(key.character);
  }
}

TEST(WebKeysTest, AClickIsTheLeftButtonAtItsCell) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  // Reports count from 1, column first: this sends 80;13, which must decode back to 12 and 79.
  decoder.feed(webClickBytes(12, 79), keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].kind, KeyKind::MouseLeft);
  EXPECT_EQ(keys[0].row, 12);
  EXPECT_EQ(keys[0].col, 79);
}

}  // namespace
}  // namespace kalvoro
