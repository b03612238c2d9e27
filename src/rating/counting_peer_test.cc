#include "rating/counting_peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "rating/game_count.h"
#include "support/count_games.h"
#include "support/fake_console.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;
using testing::gameOf;

// A peer whose worker ended: it takes the games and never answers.
class FailedPeer : public Peer {
 public:
  void send(std::string_view) override {}
  bool finish(std::string&) override { return false; }
};
std::unique_ptr<Peer> failedPeer() { return std::make_unique<FailedPeer>(); }

// A peer that fails (its worker ran out of memory) fails the count at
// finish, as the count's own running out of memory does.
TEST(CountingPeerTest, APeerThatFailsFailsTheCountAtFinish) {
  PeerCount count(createPlayerTable(), failedPeer);
  for (int i = 0; i < 5000; ++i) count.add(gameOf("A" + std::to_string(i), "B", "1-0", 0, 0));
  EXPECT_THROW(count.finish(), std::bad_alloc);
}

// A count handed over reads back as the rows and the kept failures it was
// taken from; one cut short, or made for a player table of other widths,
// is refused whole rather than read as rows.
TEST(CountingPeerTest, ACountHandedOverIsTakenWholeOrRefused) {
  FakeConsole fake;
  // Sum of five digits, so that one game overflows it.
  setNarrowCountFieldsForTesting(true);
  struct Wide {
    ~Wide() { setNarrowCountFieldsForTesting(false); }
  } wideAgain;
  auto counted = createPlayerTable();
  GameAccumulator source(*counted);
  // White's Sum, 100300, overflows: a kept failure.
  source.countGame(gameOf("Anna", "Bert", "1-0", 2000, 99900));
  const CountedPlayers taken = countedPlayersOf(*counted, source.finish());
  ASSERT_EQ(taken.failures.size(), 1u);

  CountedGames whole{createPlayerTable(), taken.failures};
  appendCounted(taken, *whole.players);
  ASSERT_EQ(whole.players->recordCount(), 2u);
  whole.players->go(1);
  counted->go(1);
  EXPECT_EQ(whole.players->recordBytes(), counted->recordBytes());
  fake.keys() = "d";
  raiseCountFailures(whole);
  EXPECT_EQ(fake.shown(), "Error DBFNTX/1021  Data width error: SUM (Quit, Default) d");

  CountedPlayers cut = taken;
  cut.rows.pop_back();
  auto table = createPlayerTable();
  EXPECT_THROW(appendCounted(cut, *table), std::runtime_error);
  EXPECT_EQ(table->recordCount(), 0u);
  // The player table's fields, with a name one byte narrower.
  RecordTable other({{"Player", FieldType::Character, 24},
                     {"Games", FieldType::Numeric, 2},
                     {"Sum", FieldType::Numeric, 5},
                     {"Elo", FieldType::Numeric, 5},
                     {"Kalv", FieldType::Numeric, 5},
                     {"Diff", FieldType::Numeric, 5}});
  EXPECT_THROW(appendCounted(taken, other), std::runtime_error);
  EXPECT_EQ(other.recordCount(), 0u);
}

}  // namespace
}  // namespace kalvoro
