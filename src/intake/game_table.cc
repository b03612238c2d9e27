#include "intake/game_table.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "console/run_failure.h"

namespace kalvoro {

namespace {

constexpr int kEloWidth = 5;

// The blanks go in first over the whole width, which the callers give as a
// constant: that fill needs no library call.
template <size_t kWidth>
void putText(char (&field)[kWidth], std::string_view text) {
  std::memset(field, ' ', kWidth);
  std::memcpy(field, text.data(), std::min(text.size(), kWidth));
}

}  // namespace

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

void GameTable::append() {
  if (held_) complete_(game_);
  std::memset(game_.white, ' ', sizeof game_.white);
  std::memset(game_.black, ' ', sizeof game_.black);
  std::memset(game_.result, ' ', sizeof game_.result);
  game_.whiteElo = 0;
  game_.blackElo = 0;
  held_ = true;
}

void GameTable::put(int field, std::string_view text) {
  if (!held_) return;
  switch (field) {
    case kWhite:
      putText(game_.white, text);
      break;
    case kBlack:
      putText(game_.black, text);
      break;
    case kResult:
      putText(game_.result, text);
      break;
    default:
      break;
  }
}

void GameTable::put(int field, const Number& value) {
  if (!held_ || (field != kWhiteElo && field != kBlackElo)) return;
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
