// The intake: it opens the game file, reads every line, writes
// "Processing lines: " with the count every 100000 lines, checks the
// keyboard for the cancel keys, and hands the lines to the tag rules. A
// file that cannot be opened and a read error raise their failures (Retry,
// Default, Quit). runIntake reads on the calling thread and hands each line
// to a line action (given a line marker, only the lines holding it, for an
// action that does nothing with any other line: the others are counted,
// and what is shown stays the same). readGames reads the games of the file
// with the tag rules, on several threads where the run has them
// (split_intake.h), with the same console, failures and games.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "intake/crlf_line_reader.h"
#include "intake/game_table.h"
#include "intake/line_loop.h"
#include "intake/split_intake.h"
#include "platform/file_system.h"

namespace kalvoro {

// Opens the game file by its native (UTF-8) name; openForReading by default.
using SourceOpener = std::function<OpenResult(const std::string& nativeName)>;

// `path` is the game-file parameter in code page 437 (as failures name it).
// Returns the number of lines read. `marker` may be null: every line to the action.
uint64_t runIntake(const std::string& path, const LineAction& action,
                   const LineMarker* marker = nullptr);

// The same with the opening of the file handed in, so that tests can give
// sources that fail to open or fail in the middle of a read.
uint64_t runIntake(const std::string& path, const LineAction& action, const SourceOpener& open,
                   const LineMarker* marker = nullptr);

// The file's games, each complete one to `complete` in file order (the last
// one too), split as the machine's processors allow. Returns the number of
// lines read.
uint64_t readGames(const std::string& path, const GameAction& complete);

// The same with the opening and the split handed in (for tests).
uint64_t readGames(const std::string& path, const GameAction& complete, const SourceOpener& open,
                   const SplitShape& shape);

}  // namespace kalvoro
