// The run from the command line to the closing summary: clear the console,
// usage text or "File not found!", intake, aggregation, the four listings,
// the summary. Returns the exit status; Quit, a cancel key and a termination
// signal end it early through RunExit.
#pragma once

#include <optional>
#include <string>

namespace kalvoro {

int runSequence(const std::optional<std::string>& parameter);

}  // namespace kalvoro
