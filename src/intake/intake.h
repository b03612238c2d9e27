// runIntake: the intake loop. It opens the game file, reads every line with
// CrlfLineReader, writes "Processing lines: " with the count every 100000
// lines, checks the keyboard for the cancel keys, and hands each line to the
// line action (the tag rules). A file that cannot be opened and a read error
// raise their failures (Retry, Default, Quit). Given a line marker, only the
// lines holding it reach the action, for an action that does nothing with
// any other line: the others are counted, and what is shown stays the same.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "intake/crlf_line_reader.h"
#include "platform/file_system.h"

namespace kalvoro {

using LineAction = std::function<void(std::string_view line)>;

// `path` is the game-file parameter in code page 437 (as failures name it).
// Returns the number of lines read. `marker` may be null: every line to the action.
uint64_t runIntake(const std::string& path, const LineAction& action,
                   const LineMarker* marker = nullptr);

// Opens the game file by its native (UTF-8) name; openForReading by default.
using SourceOpener = std::function<OpenResult(const std::string& nativeName)>;

// The same loop with the opening of the file handed in, so that tests can
// give sources that fail to open or fail in the middle of a read.
uint64_t runIntake(const std::string& path, const LineAction& action, const SourceOpener& open,
                   const LineMarker* marker = nullptr);

}  // namespace kalvoro
