/*
 * Counts games in this instance or through a peer. PeerCount holds the first games back, then
 * settles once whether they and the later ones go to the peer or to its own accumulator.
 * CountingPeer counts what take receives and answers with packed rows and failures, which
 * PeerCount's finish unpacks and appends to its still empty table.
 */
#include "rating/counting_peer.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "intake/game_table.h"

namespace kalvoro {

PeerCount::PeerCount(std::unique_ptr<RecordTable> players, PeerStarter start)
    : players_(std::move(players)), here_(*players_), start_(start) {}

void PeerCount::add(const GameRecord& game) {
  if (started_) {
    if (peer_) {
      peer_->send({reinterpret_cast<const char*>(&game), sizeof game});
    } else {
      here_.countGame(game);
    }
    return;
  }
  early_.push_back(game);
  if (early_.size() < kEarlyGames) return;
  // Enough games to be worth the peer: it takes these, and the ones to come.
  started_ = true;
  // May give null; started_ is already set, so games are then counted here and no second start is
  // tried.
  peer_ = start_();
  // Moved out first; with started_ set, add passes each game on instead of storing it again, so
  // the 2048 held games go ahead of the next one.
  std::vector<GameRecord> early = std::move(early_);
  early_ = {};
  for (const GameRecord& before : early) add(before);
}

CountedGames PeerCount::finish() {
  // Also reached when start_ gave no peer: early_ is then empty and here_ has counted every game
  // already.
  if (!peer_) {
    for (const GameRecord& game : early_) here_.countGame(game);
    early_ = {};
    std::vector<CountFailure> failures = here_.finish();
    return {std::move(players_), std::move(failures)};
  }
  // The peer fails only when it runs out of memory (or its worker with it).
  std::string answer;
  const bool answered = peer_->finish(answer);
  if (!answered) throw std::bad_alloc();
  CountedPlayers counted = countedFromBytes(answer);
  appendCounted(counted, *players_);
  return {std::move(players_), std::move(counted.failures)};
}

CountingPeer::CountingPeer() : players_(createPlayerTable()), accumulator_(*players_) {}

void CountingPeer::take(std::string_view games) {
  if (games.size() % sizeof(GameRecord) != 0)
    throw std::runtime_error("a batch of games handed over is cut short");
  // Copied out because the bytes may not be aligned for a GameRecord.
  GameRecord game;
  for (size_t at = 0; at < games.size(); at += sizeof game) {
    std::memcpy(&game, games.data() + at, sizeof game);
    accumulator_.countGame(game);
  }
}

std::string CountingPeer::finish() {
  std::vector<CountFailure> failures = accumulator_.finish();
  return countedBytes(countedPlayersOf(*players_, std::move(failures)));
}

CountedPlayers countedPlayersOf(const RecordTable& players, std::vector<CountFailure> failures) {
  CountedPlayers counted;
  counted.rowBytes = uint32_t(players.recordBytes().size());
  counted.players = players.recordCount();
  counted.rows.reserve(size_t(counted.players) * counted.rowBytes);
  for (uint32_t record = 1; record <= counted.players; ++record)
    counted.rows.append(players.recordBytes(record));
  counted.failures = std::move(failures);
  return counted;
}

void appendCounted(const CountedPlayers& counted, RecordTable& players) {
  // Both checks come before the first append, so a refused count leaves the table untouched: 2
  // rows of 5 bytes need exactly 10.
  if (counted.rowBytes != players.recordBytes().size() ||
      counted.rows.size() != size_t(counted.players) * counted.rowBytes)
    throw std::runtime_error("a count handed over does not fit the player table");
  const std::string_view rows = counted.rows;
  for (uint32_t i = 0; i < counted.players; ++i)
    players.appendCopy(rows.substr(size_t(i) * counted.rowBytes, counted.rowBytes));
}

}  // namespace kalvoro
