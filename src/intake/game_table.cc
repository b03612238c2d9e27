#include "intake/game_table.h"

#include <span>

#include "console/run_failure.h"

namespace kalvoro {

bool realFieldValue(double value, int width, int64_t& out) {
  // Through its N text: the rounding rules live there.
  char bytes[32];
  std::span<char> field(bytes, size_t(width));
  if (!writeNumberText(value, field)) return false;
  out = readNumberField({bytes, size_t(width)});
  return true;
}

void GameTable::ratingTooWide(int field) {
  // The overflow marker reads as 0, whatever the answer; Default goes on.
  (field == kWhiteElo ? game_.whiteElo : game_.blackElo) = 0;
  RunFailure failure = dataWidthFailure(field == kWhiteElo ? "WhiteElo" : "BlackElo");
  raiseFailure(failure);
}

void GameTable::finish() {
  if (held_) complete_(game_);
  held_ = false;
}

}  // namespace kalvoro
