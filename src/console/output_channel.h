// OutputChannel: the one way the program writes text for the user. Lines are
// written with their CR LF before them; texts are joined by single blanks.
// Everything goes to the console (a Screen on a console with a grid,
// standard output unchanged in no-terminal mode) and, while a mirror file is
// open, the same bytes go to it: that is how the listing files are written.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/mirror_file.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace kalvoro {

class OutputChannel {
 public:
  explicit OutputChannel(Terminal& terminal);
  ~OutputChannel();

  // CR LF, then the texts joined by single blanks.
  void writeLine(std::initializer_list<std::string_view> texts);
  // The texts joined by single blanks.
  void writeMore(std::initializer_list<std::string_view> texts);
  // The pieces of `bytes` that end at `ends`, each as writeMore of that
  // piece alone would write it (a listing row): where nothing could be sent
  // between them, all at once.
  void writePieces(std::string_view bytes, std::span<const size_t> ends);
  // Blanks the console and homes the cursor (nothing in no-terminal mode).
  void clearScreen();
  // Text to the standard error stream (shown by the console rules when it is
  // the console); never to the mirror.
  void writeError(std::string_view text);
  // Console output that never reaches the mirror (the failure prompt).
  void writeConsoleOnly(std::string_view bytes);
  // Sends buffered console output to the device.
  void flush();

  // Closes an open mirror, then creates `name` as the new one; a file that
  // cannot be created raises the create failure (Retry, Default, Quit).
  void openMirror(const std::string& name);
  // Appends the end mark and closes the mirror; nothing when none is open.
  void closeMirror();
  bool mirrorOpen() const { return mirror_.isOpen(); }

  // The console's screen, or null in no-terminal mode.
  Screen* screen() { return screen_.get(); }

 private:
  void emitJoined(std::string_view head, std::initializer_list<std::string_view> texts);
  void emit(std::string_view bytes);
  void emitConsole(std::string_view bytes);
  void mirrorFailed(int err);

  Terminal& terminal_;
  std::unique_ptr<Screen> screen_;
  std::string pending_;  // console bytes not yet sent (no-terminal mode)
  MirrorFile mirror_;
};

}  // namespace kalvoro
