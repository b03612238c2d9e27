// The peer's entry as the web host calls it: the answer to the batches
// taken is the count's own (countedPlayersOf), and a batch cut
// short fails its take without ending the job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/game_table.h"
#include "rating/counting_peer.h"

extern "C" {
void* kalvoroPeerOpen();
int kalvoroPeerTake(void* job, const char* bytes, size_t size);
long kalvoroPeerFinish(void* job);
const char* kalvoroPeerAnswer(void* job);
void kalvoroPeerClose(void* job);
}

namespace kalvoro {
namespace {

std::string gamesBytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    GameRecord game{};
    std::string white = "P" + std::to_string(i % 37), black = "Q" + std::to_string(i % 5);
    white.resize(sizeof game.white, ' ');
    black.resize(sizeof game.black, ' ');
    std::string result = i % 3 ? "1-0" : "0-1";
    result.resize(sizeof game.result, ' ');
    white.copy(game.white, sizeof game.white);
    black.copy(game.black, sizeof game.black);
    result.copy(game.result, sizeof game.result);
    game.whiteElo = 1500 + i % 100;
    game.blackElo = 1600;
    bytes.append(reinterpret_cast<const char*>(&game), sizeof game);
  }
  return bytes;
}

TEST(PeerEntryTest, AnswersAsTheCountingPeerDoes) {
  const std::string first = gamesBytes(700), second = gamesBytes(90);
  CountingPeer direct;
  direct.take(first);
  direct.take(second);
  const std::string expected = direct.finish();

  void* job = kalvoroPeerOpen();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(kalvoroPeerTake(job, first.data(), first.size()), 0);
  EXPECT_EQ(kalvoroPeerTake(job, first.data(), sizeof(GameRecord) + 1), -1);  // cut short
  EXPECT_EQ(kalvoroPeerTake(job, second.data(), second.size()), 0);
  const long size = kalvoroPeerFinish(job);
  ASSERT_EQ(size, long(expected.size()));
  EXPECT_EQ(std::string(kalvoroPeerAnswer(job), size_t(size)), expected);
  kalvoroPeerClose(job);
}

}  // namespace
}  // namespace kalvoro
