// What the count's tests share: a game record made of its texts, a player
// table's rows as text, and the web build's peer in this process.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "intake/game_table.h"
#include "platform/peer.h"
#include "rating/counting_peer.h"
#include "rating/player_aggregation.h"
#include "store/record_table.h"

namespace kalvoro::testing {

inline GameRecord gameOf(const std::string& white, const std::string& black,
                         const std::string& result, int64_t whiteElo, int64_t blackElo) {
  GameRecord game{};
  std::string w = white, b = black, r = result;
  w.resize(sizeof game.white, ' ');
  b.resize(sizeof game.black, ' ');
  r.resize(sizeof game.result, ' ');
  w.copy(game.white, sizeof game.white);
  b.copy(game.black, sizeof game.black);
  r.copy(game.result, sizeof game.result);
  game.whiteElo = whiteElo;
  game.blackElo = blackElo;
  return game;
}

// Every player's row as text, in row order.
inline std::vector<std::string> rowsOf(RecordTable& players) {
  std::vector<std::string> rows;
  for (uint32_t record = 1; record <= players.recordCount(); ++record) {
    players.go(record);
    rows.push_back(std::string(players.getText(kPlayer)) + " " +
                   std::to_string(players.getNumber(kGames)) + " " +
                   std::to_string(players.getNumber(kSum)) + " " +
                   std::to_string(players.getNumber(kElo)));
  }
  return rows;
}

// The web build's peer, in this process: what is sent goes to a
// CountingPeer as the peer instance's would.
class InProcessPeer : public Peer {
 public:
  void send(std::string_view bytes) override { peer_.take(bytes); }
  bool finish(std::string& answer) override {
    answer = peer_.finish();
    return true;
  }

 private:
  CountingPeer peer_;
};

}  // namespace kalvoro::testing
