// The failure prompt: shows a message (lines separated by ";") and a list of
// choices, and waits for the user to pick one. On a terminal with a grid
// larger than 4 x 4 it is a box drawn over the screen and removed afterwards;
// otherwise, and in no-terminal mode, it is the line form written at the
// cursor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvoro {

class Console;

// Returns the index of the choice taken, or -1 when the prompt was left
// without a choice (Esc). Cancel keys and signals end the run (RunExit).
// End of keyboard input takes the first choice ("Quit") with nothing echoed.
int showFailurePrompt(Console& console, std::string_view message,
                      const std::vector<std::string>& choices);

// The line form: message lines, " (", choices joined by ", ", ") ".
int linePrompt(Console& console, std::string_view message, const std::vector<std::string>& choices);

// The box form (prompt_box.h has its geometry).
int boxPrompt(Console& console, std::string_view message, const std::vector<std::string>& choices);

}  // namespace kalvoro
