/*
 * Serves all queued keyboard bytes in one read, after a set number of reads that find nothing, and
 * hands out a pending signal once.
 */
#include "support/fake_terminal.h"

namespace kalvoro {

ReadStatus FakeTerminal::readKeyboard(std::string& out, int /*timeoutMs*/) {
  if (deliverAfterReads > 0) {
    --deliverAfterReads;
    return ReadStatus::Nothing;
  }
  if (input.empty()) return inputEnds ? ReadStatus::End : ReadStatus::Nothing;
  out += input;
  input.clear();
  return ReadStatus::Data;
}

int FakeTerminal::takeSignal() {
  int s = signal;
  signal = 0;
  return s;
}

}  // namespace kalvoro
