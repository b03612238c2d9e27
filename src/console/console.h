// The program's one console: the terminal, the output channel on it and the
// keyboard. It is installed once by main (or by a test, on a FakeTerminal)
// and reached through console(); the free functions below are what the rest
// of the program calls. Uninstalling closes an open listing file with its end
// mark and leaves the terminal as it was found.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/output_channel.h"
#include "platform/terminal.h"

namespace kalvoro {

class Console {
 public:
  explicit Console(std::unique_ptr<Terminal> terminal);
  ~Console();

  Terminal& terminal() { return *terminal_; }
  OutputChannel& channel() { return *channel_; }
  Keyboard& keyboard() { return *keyboard_; }

 private:
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<OutputChannel> channel_;
  std::unique_ptr<Keyboard> keyboard_;
};

// Installs the console (replacing any earlier one) and returns it.
Console& installConsole(std::unique_ptr<Terminal> terminal);
// Drops the console: flushes, closes the mirror, restores the terminal.
void uninstallConsole();
Console& console();

void writeLine(std::initializer_list<std::string_view> texts);
void writeMore(std::initializer_list<std::string_view> texts);
void writePieces(std::string_view bytes, std::span<const size_t> ends);
void clearScreen();
void writeError(std::string_view text);
void openMirror(const std::string& name);
void closeMirror();

// The cancel check made between steps of the work: takes the keys that have
// arrived, and ends the run on a cancel key (the "Cancelled at: " lines,
// status 0) or a termination signal (status 128 + the signal number).
void pollKeyboard();

// Ends the run as a cancel key does. Never returns.
[[noreturn]] void cancelRun();
// Ends the run after a termination signal. Never returns.
[[noreturn]] void terminateRun(int signal);

}  // namespace kalvoro
