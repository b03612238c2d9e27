#include "intake/game_table.h"

#include "console/run_failure.h"

namespace kalvoro {

void raiseRatingTooWide(GameField field) {
  RunFailure failure = dataWidthFailure(field == kWhiteElo ? "WhiteElo" : "BlackElo");
  raiseFailure(failure);
}

void GameTable::ratingTooWide(GameField field) {
  // The overflow marker reads as 0, whatever the answer; Default goes on.
  (field == kWhiteElo ? game_.whiteElo : game_.blackElo) = 0;
  if (tooWide_) {
    tooWide_(field);
  } else {
    raiseRatingTooWide(field);
  }
}

void GameTable::finish() {
  if (held_) complete_(game_);
  held_ = false;
}

}  // namespace kalvoro
