// The count's wire format between the run and its peer instance (the web
// page's second worker, CountingPeer): a count's end (CountedPlayers) as
// bytes and back. The width of a player's row, the number of players and of
// kept failures, then each player's row in record order, then each failure;
// numbers in the instances' own layout (they are the same program). Bytes
// cut short, or with anything after the last failure, are refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rating/player_aggregation.h"

namespace kalvoro {

// What a count holds at its end, for another instance of the program to
// take over as its own: each player's row, with Games and Sum written, in
// record order, and the kept failures in game order.
struct CountedPlayers {
  uint32_t rowBytes = 0;
  uint32_t players = 0;
  std::string rows;  // players rows of rowBytes each
  std::vector<CountFailure> failures;
};

std::string countedBytes(const CountedPlayers& counted);
// Throws std::runtime_error for bytes that are not a whole count.
CountedPlayers countedFromBytes(std::string_view bytes);

}  // namespace kalvoro
