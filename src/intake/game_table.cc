#include "intake/game_table.h"

#include "console/run_failure.h"

namespace kalvoro {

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
