// RunExit ends the run from deep inside it: Quit in the failure prompt, a
// cancel key, a termination signal. It is thrown, unwinds every phase (so the
// RAII owners close the listing file with its end mark and restore the
// terminal) and is caught by main, which returns its status.
#pragma once

namespace kalvoro {

struct RunExit {
  int status;
};

}  // namespace kalvoro
