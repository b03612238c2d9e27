// The screen of a run of the Linux program under a 25 x 80 pseudo-terminal,
// for the web page's tests to hold the page's cells against:
//
//   kalvoro_linux_screen DIR ARGUMENT [--keys HEX] [--at TEXT [--then HEX]] [--timeout S]
//
// runs the program in DIR on ARGUMENT with the keys of --keys typed ahead
// (bytes in hexadecimal) and prints what the terminal shows at the end: 25
// lines of text, 25 lines of colours (ScreenImage::colours), the cursor
// ("cursor ROW COL" or "cursor hidden") and "status N". With --at, once the
// terminal has shown TEXT and half a second more has passed, the keys of
// --then are typed and the run goes on; without --then it is killed there,
// so the screen stays as it was ("status stopped"). A run still going at
// the timeout (30 s unless given) is killed too ("status waiting": it waits
// for a key that never comes).
#include <csignal>
#include <cstdio>
#include <string>

#include "support/pty_run.h"
#include "support/screen_image.h"

namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvoro::testing;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s DIR ARGUMENT [--keys HEX] [--at TEXT [--then HEX]] [--timeout S]\n",
                 argv[0]);
    return 2;
  }
  PtyOptions options;
  std::string at, then;
  bool answer = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--keys") options.typedAhead = fromHex(value);
    if (flag == "--at") at = value;
    if (flag == "--then") then = fromHex(value), answer = true;
    if (flag == "--timeout") options.timeoutSeconds = std::stod(value);
  }
  if (!at.empty()) options.steps.push_back(PtyStep{at, 500, then, answer ? 0 : SIGKILL});
  const PtyResult r = runUnderPty(argv[1], {argv[2]}, options);
  ScreenImage screen(options.rows, options.cols);
  screen.feed(r.terminal);
  for (int row = 0; row < options.rows; ++row) std::printf("%s\n", screen.row(row).c_str());
  for (int row = 0; row < options.rows; ++row) std::printf("%s\n", screen.colours(row).c_str());
  if (screen.cursorVisible()) {
    std::printf("cursor %d %d\n", screen.cursorRow(), screen.cursorCol());
  } else {
    std::printf("cursor hidden\n");
  }
  if (r.timedOut) {
    std::printf("status waiting\n");
  } else if (!at.empty() && !answer && r.stepsDone == 1) {
    std::printf("status stopped\n");
  } else {
    std::printf("status %d\n", r.status);
  }
  return 0;
}
