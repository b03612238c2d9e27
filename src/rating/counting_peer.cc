#include "rating/counting_peer.h"

#include <cstring>
#include <stdexcept>

#include "intake/game_table.h"
#include "rating/count_wire.h"

namespace kalvoro {

CountingPeer::CountingPeer() : players_(createPlayerTable()), accumulator_(*players_) {}

void CountingPeer::take(std::string_view games) {
  if (games.size() % sizeof(GameRecord) != 0)
    throw std::runtime_error("a batch of games handed over is cut short");
  GameRecord game;
  for (size_t at = 0; at < games.size(); at += sizeof game) {
    std::memcpy(&game, games.data() + at, sizeof game);
    accumulator_.countGame(game);
  }
}

std::string CountingPeer::finish() { return countedBytes(accumulator_.takeCounted()); }

}  // namespace kalvoro
