// Placeholder: replaced by the box form of the failure prompt.
#include "console/console.h"
#include "console/failure_prompt.h"

namespace kalvoro {

int boxPrompt(Console& console, std::string_view message, const std::vector<std::string>& choices) {
  return linePrompt(console, message, choices);
}

}  // namespace kalvoro
