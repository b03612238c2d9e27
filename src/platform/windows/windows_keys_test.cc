/*
 * Checks how console key and mouse records turn into terminal bytes, without needing a console.
 * Each test fills records by hand, appends their bytes to a string and compares those bytes, or
 * the keys that the key decoder makes of them, so the translation and the decoder are held to the
 * same byte forms. The mouse records depend on their order, because the button state is carried
 * from one to the next.
 */
#include "platform/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "support/key_text.h"

namespace kalvoro {
namespace {

using namespace console_input;

// keyDown and the repeat count keep their defaults, so this is one press; tests that need a
// release or a repeat change the record afterwards.
ConsoleKeyRecord press(uint16_t vk, char16_t ch, uint32_t controlKeys = 0) {
  ConsoleKeyRecord k;
  k.virtualKey = vk;
  k.unicodeChar = ch;
  k.controlKeys = controlKeys;
  return k;
}

// The keys the terminal-mode decoder makes of the bytes.
std::string decoded(const std::string& bytes) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  decoder.feed(bytes, keys);
  const std::string keyText = testing::describeKeys(keys);
  // Marks bytes that the decoder still holds as an unfinished sequence, so an expected text
  // without the mark also shows that no input was left waiting.
  if (!decoder.hasPending()) return keyText;
  return keyText.empty() ? "(pending)" : "(pending) " + keyText;
}

TEST(WindowsKeys, KeyRecordsDecodeAsTheKeysPressed) {
  struct Case {
    const char* what;
    ConsoleKeyRecord key;
    std::string bytes;
    std::string keys;  // as the decoder reads the bytes
  };
  // Alt+C is recognised by the virtual key or by the character, so either may be 0. Right Alt with
  // left Ctrl is AltGr and types: U+00A2 becomes byte 0x9b, Char(155). A character outside the
  // code page becomes a question mark, byte 63.
  const Case cases[] = {
      {"a", press(0x41, u'a'), "a", "Char(97)"},
      {"Shift+Q", press(0x51, u'Q', kShift), "Q", "Char(81)"},
      {"Enter", press(0x0D, u'\r'), "\r", "Enter"},
      {"Space", press(0x20, u' '), " ", "Char(32)"},
      {"Tab", press(kVkTab, u'\t'), "\t", "Tab"},
      {"Shift+Tab", press(kVkTab, u'\t', kShift), "\x1b[Z", "BackTab"},
      {"Left", press(kVkLeft, 0), "\x1b[D", "Left"},
      {"Right", press(kVkRight, 0), "\x1b[C", "Right"},
      {"Shift+Right", press(kVkRight, 0, kShift), "\x1b[C", "Right"},
      {"Up", press(kVkUp, 0), "\x1b[A", "Other"},
      {"Esc", press(kVkEscape, 0x1B), "\x1b[27u", "Esc"},
      {"Ctrl+[", press(0xDB, 0x1B, kLeftCtrl), "\x1b[27u", "Esc"},
      {"Ctrl+C", press(kVkC, 3, kLeftCtrl), "\x03", "Char(3)"},
      {"Alt+C", press(kVkC, u'c', kLeftAlt),
       "\x1b"
       "c",
       "AltC"},
      {"right Alt+Shift+C", press(kVkC, u'C', kRightAlt | kShift),
       "\x1b"
       "c",
       "AltC"},
      {"Alt+C, no character", press(kVkC, 0, kLeftAlt),
       "\x1b"
       "c",
       "AltC"},
      {"Alt+C as a character only", press(0, u'c', kLeftAlt),
       "\x1b"
       "c",
       "AltC"},
      {"Alt+D", press(0x44, u'd', kLeftAlt), "", ""},
      {"Alt alone", press(kVkMenu, 0, kLeftAlt), "", ""},
      {"AltGr+C types its character", press(kVkC, u'\u00A2', kRightAlt | kLeftCtrl), "\x9b",
       "Char(155)"},
      {"e acute", press(0xDE, u'\u00E9'), "\x82", "Char(130)"},
      {"outside code page 437", press(0, u'\u20AC'), "?", "Char(63)"},
      {"F1", press(0x70, 0), "", ""},
      {"Shift", press(0x10, 0, kShift), "", ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    appendKeyBytes(c.key, bytes);
    EXPECT_EQ(bytes, c.bytes) << c.what;
    EXPECT_EQ(decoded(bytes), c.keys) << c.what;
  }
}

TEST(WindowsKeys, ReleasesRepeatsAndAltNumpad) {
  std::string bytes;
  // The record still has its character, yet only a release of Alt may give one.
  ConsoleKeyRecord release = press(0x41, u'a');
  release.keyDown = false;
  appendKeyBytes(release, bytes);
  EXPECT_EQ(bytes, "") << "a release types nothing";

  ConsoleKeyRecord held = press(kVkTab, u'\t');
  held.repeatCount = 3;
  appendKeyBytes(held, bytes);
  EXPECT_EQ(bytes, "\t\t\t");

  bytes.clear();
  ConsoleKeyRecord zero = press(0x41, u'a');
  zero.repeatCount = 0;
  appendKeyBytes(zero, bytes);
  EXPECT_EQ(bytes, "a") << "a count of 0 still is one press";

  // Alt + 1 3 0 on the keypad: the character comes with the release of Alt.
  bytes.clear();
  ConsoleKeyRecord altUp = press(kVkMenu, u'\u00E9');
  altUp.keyDown = false;
  appendKeyBytes(altUp, bytes);
  EXPECT_EQ(bytes, "\x82");
}

TEST(WindowsKeys, EscFollowedAtOnceByCIsNotAltC) {
  std::string bytes;
  // Gives ESC [27u and then c; a bare ESC before the c would be the very bytes of Alt+C.
  appendKeyBytes(press(kVkEscape, 0x1B), bytes);
  appendKeyBytes(press(kVkC, u'c'), bytes);
  EXPECT_EQ(decoded(bytes), "Esc Char(99)");
}

TEST(WindowsKeys, LeftPressesBecomeMouseReports) {
  struct Step {
    ConsoleMouseRecord mouse;
    std::string keys;
  };
  // The steps form one sequence. The double click is reported though the button already counts as
  // held. The wheel record returns before the button state is touched, so the next press is still
  // new. The last step notes the button as held but reports nothing, because it is a move.
  const std::vector<Step> steps = {
      {{13, 40, kLeftButton, 0}, "Mouse(13,40)"},              // press
      {{13, 41, kLeftButton, kMouseMoved}, ""},                // drag
      {{13, 41, 0, 0}, ""},                                    // release
      {{13, 41, 0, kMouseMoved}, ""},                          // move
      {{0, 0, kLeftButton, 0}, "Mouse(0,0)"},                  // press at the corner
      {{0, 0, kLeftButton, kDoubleClick}, "Mouse(0,0)"},       // double click
      {{0, 0, 0, 0}, ""},                                      // release
      {{5, 5, 0x0002, 0}, ""},                                 // right button
      {{5, 5, 0x0002 | kLeftButton, 0}, "Mouse(5,5)"},         // left added
      {{5, 5, 0, 0}, ""},                                      // both released
      {{5, 5, 0x00780000u | kLeftButton, kMouseWheeled}, ""},  // wheel with the button
      {{9000, 119, kLeftButton, 0}, "Mouse(9000,119)"},        // far down the buffer
      {{9000, 119, 0, 0}, ""},                                 //
      {{2, 3, kLeftButton, kMouseMoved}, ""},                  // moved in with it held
  };
  bool leftDown = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string bytes;
    appendMouseBytes(steps[i].mouse, leftDown, bytes);
    // Row 13, column 40 goes out as 41;14 and decodes to Mouse(13,40) again.
    EXPECT_EQ(decoded(bytes), steps[i].keys) << "step " << i;
  }
}

}  // namespace
}  // namespace kalvoro
