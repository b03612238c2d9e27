#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "support/fake_terminal.h"

namespace kalvoro {
namespace {

std::string describe(const KeyboardResult& r) {
  switch (r.event) {
    case KeyboardEvent::None:
      return "None";
    case KeyboardEvent::Cancel:
      return "Cancel";
    case KeyboardEvent::End:
      return "End";
    case KeyboardEvent::Terminate:
      return "Terminate(" + std::to_string(r.signal) + ")";
    case KeyboardEvent::Key:
      break;
  }
  switch (r.key.kind) {
    case KeyKind::Char:
      return std::string(1, char(r.key.ch));
    case KeyKind::Esc:
      return "Esc";
    case KeyKind::Enter:
      return "Enter";
    default:
      return "Key";
  }
}

// poll() once on the given input and signal, then waitKey() until the
// keyboard ends or the run would.
TEST(Keyboard, PollQueuesKeysAndReportsCancel) {
  struct Case {
    const char* name;
    bool grid;
    std::string input;
    int signal;
    std::string poll;
    std::string waits;  // the waitKey results, blank-separated
  };
  const Case cases[] = {
      {"keys wait for the prompt", false, "ab", 0, "None", "a b End"},
      {"Alt+C cancels, other keys stay", false,
       "ab\x1b"
       "cd",
       0, "Cancel", "a b d End"},
      {"Alt+C on a terminal", true,
       "x\x1b"
       "C",
       0, "Cancel", "x End"},
      {"the quit key", true, "a", kBreakSignal, "Cancel", "a End"},
      {"termination signals", false, "", 15, "Terminate(15)", "End"},
      {"hang-up", true, "", 1, "Terminate(1)", "End"},
      {"Esc at the end of input", true, "q\x1b", 0, "None", "q Esc End"},
      {"Enter on a terminal", true, "\r", 0, "None", "Enter End"},
  };
  for (const Case& c : cases) {
    FakeTerminal terminal(c.grid ? 25 : 0, c.grid ? 80 : 0);
    terminal.input = c.input;
    terminal.signal = c.signal;
    terminal.inputEnds = false;
    Keyboard keyboard(terminal);
    EXPECT_EQ(describe(keyboard.poll()), c.poll) << c.name;
    terminal.inputEnds = true;
    std::string waits;
    for (;;) {
      KeyboardResult r = keyboard.waitKey();
      waits += (waits.empty() ? "" : " ") + describe(r);
      if (r.event != KeyboardEvent::Key) break;
    }
    EXPECT_EQ(waits, c.waits) << c.name;
  }
}

TEST(Keyboard, WaitKeyMeetsCancelInTheOrderTyped) {
  FakeTerminal terminal;
  terminal.input =
      "x\x1b"
      "cy";
  Keyboard keyboard(terminal);
  EXPECT_EQ(describe(keyboard.waitKey()), "x");
  EXPECT_EQ(describe(keyboard.waitKey()), "Cancel");
  terminal.signal = 2;  // an interrupt
  EXPECT_EQ(describe(keyboard.waitKey()), "Terminate(2)");
}

// A lone Esc that no further byte follows is a key once the short wait is
// over, even while the keyboard goes on.
TEST(Keyboard, LoneEscAfterTheWait) {
  FakeTerminal terminal(25, 80);
  terminal.input = "\x1b";
  terminal.inputEnds = false;
  Keyboard keyboard(terminal);
  EXPECT_EQ(describe(keyboard.waitKey()), "Esc");
}

// However much is typed ahead, Alt+C behind it still cancels.
TEST(Keyboard, CancelBehindAFullQueue) {
  FakeTerminal terminal;
  terminal.input = std::string(100000, 'a') +
                   "\x1b"
                   "c";
  terminal.inputEnds = false;
  Keyboard keyboard(terminal);
  EXPECT_EQ(describe(keyboard.poll()), "Cancel");
  EXPECT_EQ(describe(keyboard.poll()), "None");
}

}  // namespace
}  // namespace kalvoro
