// The screen of a run of the Linux program under a 25 x 80 pseudo-terminal,
// for the web page's tests to hold the page's cells against:
//
//   kalvoro_linux_screen DIR ARGUMENT [KEYS_HEX [AT_TEXT]]
//
// runs the program in DIR on ARGUMENT with KEYS typed ahead (hexadecimal;
// "-" for none) and prints what the terminal shows at the end, or, with
// AT_TEXT, half a second after the terminal has shown that text (the run is
// then killed, so the screen stays as it was): 25 lines of text, 25 lines of
// colours (ScreenImage::colours), and "status N" (the program's exit status,
// or "status killed").
#include <csignal>
#include <cstdio>
#include <string>

#include "support/pty_run.h"
#include "support/screen_image.h"

int main(int argc, char** argv) {
  using namespace kalvoro::testing;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR ARGUMENT [KEYS_HEX [AT_TEXT]]\n", argv[0]);
    return 2;
  }
  PtyOptions options;
  if (argc > 3 && std::string(argv[3]) != "-") {
    const std::string hex = argv[3];
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      options.typedAhead += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
  }
  const bool stopAtText = argc > 4;
  if (stopAtText) options.steps.push_back(PtyStep{argv[4], 500, "", SIGKILL});
  const PtyResult r = runUnderPty(argv[1], {argv[2]}, options);
  ScreenImage screen(options.rows, options.cols);
  screen.feed(r.terminal);
  for (int row = 0; row < options.rows; ++row) std::printf("%s\n", screen.row(row).c_str());
  for (int row = 0; row < options.rows; ++row) std::printf("%s\n", screen.colours(row).c_str());
  if (stopAtText) {
    std::printf(r.stepsDone == 1 ? "status killed\n" : "status never-shown\n");
  } else {
    std::printf("status %d\n", r.status);
  }
  return 0;
}
