/*
 * Puts a question to the user and returns the index of the answer picked. The entry point sends
 * out waiting output, then chooses the box or the line form by the size of the grid. The line form
 * prints the question and reads keys until one fits a choice, Esc leaves, or the keyboard or the
 * run ends.
 */
#include "console/failure_prompt.h"

#include "console/console.h"

namespace kalvoro {

namespace {

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

int showFailurePrompt(Console& console, std::string_view message,
                      const std::vector<std::string>& choices) {
  console.channel().flush();
  const Terminal& t = console.terminal();
  if (console.channel().screen() && t.rows() > 4 && t.cols() > 4) {
    return boxPrompt(console, message, choices);
  }
  return linePrompt(console, message, choices);
}

int linePrompt(Console& console, std::string_view message,
               const std::vector<std::string>& choices) {
  std::string text;
  for (char c : message) {
    if (c == ';') {
      text += "\r\n";
    } else {
      text += c;
    }
  }
  text += " (";
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) text += ", ";
    text += choices[i];
  }
  text += ") ";
  OutputChannel& channel = console.channel();
  // Bypasses the mirror, so the question does not land in a listing; the flush makes it visible
  // before the wait.
  channel.writeConsoleOnly(text);
  channel.flush();

  for (;;) {
    KeyboardResult r = console.keyboard().waitKey();
    switch (r.event) {
      case KeyboardEvent::End:
        return 0;  // no key can come: Quit
      case KeyboardEvent::Cancel:
        cancelRun();
      case KeyboardEvent::Terminate:
        terminateRun(r.signal);
      case KeyboardEvent::Key:
        break;
      case KeyboardEvent::None:
        continue;
    }
    if (r.key.kind == KeyKind::Esc) return -1;
    if (r.key.kind != KeyKind::Char) continue;
    for (size_t i = 0; i < choices.size(); ++i) {
      // Both q and Q take "Quit"; where two choices share an initial, only the earlier can be
      // reached.
      if (!choices[i].empty() &&
          lower(r.key.ch) == lower(static_cast<unsigned char>(choices[i][0]))) {
        channel.writeConsoleOnly(std::string(1, char(r.key.ch)));
        channel.flush();
        return int(i);
      }
    }
  }
}

}  // namespace kalvoro
