// Terminal: the platform's console device, keyboard and error stream behind
// one small interface, so that nothing else in the program touches a terminal
// driver, a console handle or a raw file descriptor. openConsoleTerminal()
// gives the real one of the system the program is built for
// (platform/posix/posix_terminal.cc, platform/windows/windows_terminal.cc);
// tests use FakeTerminal (support/fake_terminal.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace kalvoro {

enum class ReadStatus {
  Data,     // bytes were appended
  Nothing,  // nothing arrived within the time given
  End,      // the keyboard has ended: no byte can come any more
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // True on a real terminal with a fixed grid of cells. False in no-terminal
  // mode, where standard output is the console and standard input the
  // keyboard.
  virtual bool hasGrid() const = 0;
  // The grid's size as it was at start; 0 without a grid.
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // True when the terminal shows UTF-8, so code page 437 glyphs go out as UTF-8.
  virtual bool utf8() const = 0;

  // Sends bytes to the console device unchanged.
  virtual void writeDevice(std::string_view bytes) = 0;
  // Sends bytes to the standard error stream unchanged.
  virtual void writeErrorStream(std::string_view bytes) = 0;
  // True when the standard error stream is the console terminal itself.
  virtual bool errorIsConsole() const = 0;

  // Appends keyboard bytes to `out`, waiting at most timeoutMs milliseconds
  // (0: only what has arrived; negative: until something arrives or a signal
  // is pending).
  virtual ReadStatus readKeyboard(std::string& out, int timeoutMs) = 0;

  // Takes the pending signal, if any: kBreakSignal (Ctrl+Break, or the
  // terminal's quit key standing for it) or a termination signal, whose
  // number makes the exit status 128 + number. 0 when none is pending.
  virtual int takeSignal() = 0;

  // Mouse reporting on the terminal (only while the failure prompt waits).
  virtual void setMouseReporting(bool on) = 0;

  // A console with a screen of its own (the Windows console buffer) draws
  // the grid itself and returns its Screen here; null means the grid is
  // drawn as a character stream through writeDevice (TerminalScreen).
  virtual std::unique_ptr<Screen> openScreen() { return nullptr; }
};

// The signal number takeSignal() reports for Ctrl+Break: it cancels the run
// like Alt+C instead of ending it as a termination signal.
constexpr int kBreakSignal = 3;

// The console of this process: the terminal or console window when there is
// one, else no-terminal mode on the standard streams.
std::unique_ptr<Terminal> openConsoleTerminal();

}  // namespace kalvoro
