#include "intake/line_loop.h"

namespace kalvoro {

// A function of its own, entered again after every progress line, as the
// web build needs: the browser's engine moves a busy function to its
// optimised code only for its next call, and the intake is called once a
// file. (Never inlined, so that the web build's optimiser does not fold it
// into a caller.)
__attribute__((noinline)) LineStatus readLines(CrlfLineReader& reader, const LineMarker* marker,
                                               const LineAction& action, uint64_t& count,
                                               uint64_t until, std::string_view& line) {
  std::string_view found;
  uint64_t passed = 0;  // lines counted without a call of the action
  for (;;) {
    LineStatus status;
    if (marker) {
      status = reader.nextMarkedLine(*marker, found, passed);
    } else {
      // nextLine is out of line: it fills a copy of its own, so that `found`
      // stays in registers on the marked path.
      std::string_view every;
      status = reader.nextLine(every);
      found = every;
    }
    count += passed + (status == LineStatus::Line ? 1 : 0);
    if (status != LineStatus::Line || count >= until) {
      line = found;
      return status;
    }
    action(found);
  }
}

}  // namespace kalvoro
