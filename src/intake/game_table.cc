#include "intake/game_table.h"

#include <span>

#include "console/run_failure.h"

namespace kalvoro {

bool fieldValue(const Number& value, int width, int64_t& out) {
  if (!value.isReal) {
    // The N text of an integer fits exactly when its digits and sign do.
    int64_t limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    int64_t v = value.integer;
    if (v >= limit || v <= -limit / 10) return false;
    out = v;
    return true;
  }
  // A real goes through its N text: the rounding rules live there.
  char bytes[32];
  std::span<char> field(bytes, size_t(width));
  if (!writeNumberText(value.real, field)) return false;
  out = readNumberField({bytes, size_t(width)});
  return true;
}

void GameTable::putRating(int field, const Number& value) {
  int64_t& stored = field == kWhiteElo ? game_.whiteElo : game_.blackElo;
  if (fieldValue(value, kEloWidth, stored)) return;
  // The overflow marker reads as 0, whatever the answer; Default goes on.
  stored = 0;
  RunFailure failure = dataWidthFailure(field == kWhiteElo ? "WhiteElo" : "BlackElo");
  raiseFailure(failure);
}

void GameTable::finish() {
  if (held_) complete_(game_);
  held_ = false;
}

}  // namespace kalvoro
