// readLines: the one place where a line of the game file reaches its
// action. It reads the lines of a CrlfLineReader, counting every line and
// calling the action on the marked ones (or on every line, without a
// marker), until the count reaches a limit or a status other than Line
// comes. The intake on the run's thread and the scan of a chunk on a worker
// thread both read by it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "intake/crlf_line_reader.h"
#include "intake/line_scan.h"

namespace kalvoro {

using LineAction = std::function<void(std::string_view line)>;

// Returns the status of the last line read; a Line that reached `until` is
// left in `line` for the caller, its action not yet called. `count` counts
// the lines read, that one included. `marker` may be null: every line.
LineStatus readLines(CrlfLineReader& reader, const LineMarker* marker, const LineAction& action,
                     uint64_t& count, uint64_t until, std::string_view& line);

}  // namespace kalvoro
