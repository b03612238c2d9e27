/*
 * Holds the program's one Console and gives the rest of the code free functions that reach it. The
 * output and keyboard functions go through console(), which dereferences the held pointer, so a
 * console must be installed before they are called. A cancel key or signal found by pollKeyboard
 * leaves as a thrown RunExit, which unwinds the callers up to main.
 */
#include "console/console.h"

#include "console/call_chain.h"
#include "console/run_exit.h"

namespace kalvoro {

namespace {

std::unique_ptr<Console>& theConsole() {
  static std::unique_ptr<Console> instance;
  return instance;
}

}  // namespace

// The later initialisers use terminal_, since the parameter is empty after the move; terminal_ is
// declared first in the class, so it is already set.
Console::Console(std::unique_ptr<Terminal> terminal)
    : terminal_(std::move(terminal)),
      channel_(std::make_unique<OutputChannel>(*terminal_)),
      keyboard_(std::make_unique<Keyboard>(*terminal_)) {}

// Members go in reverse order: the keyboard, then the channel (which flushes
// and closes an open listing file with its end mark), then the terminal
// (which restores its modes).
Console::~Console() = default;

Console& installConsole(std::unique_ptr<Terminal> terminal) {
  // The old console goes first, so its terminal is restored before the new channel and keyboard
  // are built.
  theConsole().reset();
  theConsole() = std::make_unique<Console>(std::move(terminal));
  return *theConsole();
}

void uninstallConsole() { theConsole().reset(); }

Console& console() { return *theConsole(); }

void writeLine(std::initializer_list<std::string_view> texts) {
  console().channel().writeLine(texts);
}
void writeMore(std::initializer_list<std::string_view> texts) {
  console().channel().writeMore(texts);
}
void writePieces(std::string_view bytes, std::span<const size_t> ends) {
  console().channel().writePieces(bytes, ends);
}
void clearScreen() { console().channel().clearScreen(); }
void writeError(std::string_view text) { console().channel().writeError(text); }
void openMirror(const std::string& name) { console().channel().openMirror(name); }
void closeMirror() { console().channel().closeMirror(); }

void pollKeyboard() {
  Console& c = console();
  c.channel().flush();
  KeyboardResult r = c.keyboard().poll();
  if (r.event == KeyboardEvent::Cancel) cancelRun();
  if (r.event == KeyboardEvent::Terminate) terminateRun(r.signal);
}

void cancelRun() {
  // The lines must be built before the throw, because unwinding destroys the TracedScopes and with
  // them the frames.
  writeError("\r\nCancelled at: " + cancelLines());
  throw RunExit{0};
}

void terminateRun(int signal) {
  console().channel().flush();
  // Signal 15, for example, gives status 143.
  throw RunExit{128 + signal};
}

}  // namespace kalvoro
