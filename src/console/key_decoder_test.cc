/*
 * Feeds byte strings to a KeyDecoder and compares the keys, turned into text by describeKeys, with
 * an expected list. The two table tests go through decode(), which gives each case a new decoder
 * and flushes it at the end, so a case may stop in the middle of a sequence. The other two tests
 * drive a decoder directly, to look at what is pending between feeds and to bound the keys that
 * junk yields.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/key_text.h"

namespace kalvoro {
namespace {

using testing::describeKeys;

struct Case {
  std::vector<std::string> feeds;  // bytes as they arrive, one read each
  std::string keys;                // after the feeds and a final flushPending
};

// The flush comes after the last feed, not between feeds, so a sequence split over reads is
// joined: ESC, then "c" gives AltC and not Esc, Char(99).
std::string decode(bool terminalMode, const std::vector<std::string>& feeds) {
  KeyDecoder decoder(terminalMode);
  std::deque<Key> keys;
  for (const std::string& f : feeds) decoder.feed(f, keys);
  decoder.flushPending(keys);
  EXPECT_FALSE(decoder.hasPending());
  return describeKeys(keys);
}

// Mouse reports count column and row from 1 and name the column first: "0;10;5" becomes
// Mouse(4,9), row first and from 0. Button 4 is only a modifier bit and is masked out; 2, 32 and
// 64 survive the mask and give Other.
TEST(KeyDecoder, TerminalMode) {
  // A \x escape takes in every hex digit that follows, so a literal is split where "c" or "C"
  // comes right after \x1b.
  const Case cases[] = {
      {{"a\r\n\t "}, "Char(97) Enter Enter Tab Char(32)"},
      {{"\x03"}, "Char(3)"},  // Ctrl+C is an ordinary key
      {{"\x1b[Z"}, "BackTab"},
      {{"\x1b[C\x1b[D\x1bOC\x1bOD"}, "Right Left Right Left"},
      {{"\x1b[1;5C"}, "Right"},
      {{"\x1b[A\x1b[15~\x1bOP"}, "Other Other Other"},
      {{"\x1b[@x\x1b[~y"}, "Other Char(120) Other Char(121)"},  // the first and last final bytes
      {{"\x1b"}, "Esc"},
      {{"\x1b", "c"}, "AltC"},
      {{"\x1b"
        "C"},
       "AltC"},
      {{"\x1bx"}, "Other"},
      {{"\x1b\x1b[C"}, "Esc Right"},
      {{"\x1b["}, "Other"},
      {{"\x1b[12\x03q"}, "Other Char(3) Char(113)"},
      {{"\x1b[<0;10;5M"}, "Mouse(4,9)"},
      {{"\x1b", "[", "<0;1", "0;5M", "x"}, "Mouse(4,9) Char(120)"},
      {{"\x1b[<4;3;2M"}, "Mouse(1,2)"},  // with Shift
      {{"\x1b[<0;10;5m"}, "Other"},      // release
      {{"\x1b[<2;10;5M\x1b[<64;1;1M\x1b[<32;1;1M"}, "Other Other Other"},
      {{"\x1b[<0;99999999999;1M\x1b[<0;1M"}, "Other Other"},
      {{"\x1b[M !!"}, "Mouse(0,0)"},  // the old mouse encoding
      {{"\x1b[M", "#!", "!"}, "Other"},
      {{"\x1b[27u"}, "Esc"},  // Esc that needs no wait
      {{"\x1b[27u"
        "c\x1b[27u\x1b[27uC"},
       "Esc Char(99) Esc Esc Char(67)"},
      {{"\x1b[", "27", "u"}, "Esc"},
      {{"\x1b[27;5u\x1b[28u\x1b[u\x1b[<27u"}, "Other Other Other Other"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode(true, c.feeds), c.keys) << ::testing::PrintToString(c.feeds);
}

// Here only an ESC is held back, and the next byte settles it. ESC [ C is therefore three keys,
// where terminal mode makes it one Right.
TEST(KeyDecoder, NoTerminalMode) {
  const Case cases[] = {
      {{"a\r\n\t"}, "Char(97) Char(13) Char(10) Char(9)"},
      {{"\x1b"
        "c"},
       "AltC"},
      {{"\x1b", "C"}, "AltC"},
      {{"\x1b[C"}, "Esc Char(91) Char(67)"},
      {{"\x1b"}, "Esc"},
      {{"\x1b\x1b"
        "c"},
       "Esc AltC"},
      {{"q\x1b"}, "Char(113) Esc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode(false, c.feeds), c.keys) << ::testing::PrintToString(c.feeds);
}

TEST(KeyDecoder, PendingStaysUntilTheSequenceIsComplete) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  decoder.feed("\x1b[<0;3", keys);
  EXPECT_TRUE(decoder.hasPending());
  EXPECT_TRUE(keys.empty());
  decoder.feed(";4M", keys);
  EXPECT_FALSE(decoder.hasPending());
  EXPECT_EQ(describeKeys(keys), "Mouse(3,2)");
}

// Garbage never makes the decoder hold more than a short sequence back, and
// never yields more keys than bytes.
TEST(KeyDecoder, GarbageIsBounded) {
  for (bool terminalMode : {true, false}) {
    KeyDecoder decoder(terminalMode);
    std::deque<Key> keys;
    // Without a terminal this gives the full 10002 keys, one per byte. On a terminal the 33rd byte
    // exceeds the pending limit: those 33 become one Other and the remaining 9969 digits are Char
    // keys.
    decoder.feed("\x1b[" + std::string(10000, '1'), keys);
    EXPECT_LE(keys.size(), 10002u);
    std::mt19937 random(11);
    std::string junk;
    for (int i = 0; i < 100000; ++i) junk += (i % 4 == 0) ? '\x1b' : char(random() % 128);
    // Chunks of 7 against an ESC at every 4th byte let the reads cut sequences at changing places.
    for (size_t at = 0; at < junk.size(); at += 7) decoder.feed(junk.substr(at, 7), keys);
    decoder.flushPending(keys);
    EXPECT_FALSE(decoder.hasPending());
    EXPECT_LE(keys.size(), 10002u + junk.size());
  }
}

}  // namespace
}  // namespace kalvoro
