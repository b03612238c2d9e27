#include "report/listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/run_exit.h"
#include "rating/player_aggregation.h"
#include "support/fake_console.h"
#include "support/in_directory.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::FakeConsole;
using testing::InDirectory;
using testing::TempDir;

struct Player {
  // Borrowed: the string must stay alive until writeFor returns.
  const char* name;
  int64_t elo, kalv, diff, games;
};

std::string row(const Player& p) {
  // 3 bytes of line start, 26 for the name and 4 times 6 for the numbers make 53. The format pads
  // a name but does not cut it, so names must keep to 25 bytes.
  char buf[64];
  std::snprintf(buf, sizeof buf, "\r\n %-25s %5lld %5lld %5lld %5lld ", p.name, (long long)p.elo,
                (long long)p.kalv, (long long)p.diff, (long long)p.games);
  return buf;
}

// Writes the listings of a player table holding these rows (in row order);
// a diff below -9999 is put as it is, so it overflows and is answered Default.
void writeFor(const std::vector<Player>& list) {
  std::unique_ptr<RecordTable> players = createPlayerTable();
  for (const Player& p : list) {
    players->append();
    players->put(kPlayer, std::string_view(p.name));
    players->put(kElo, p.elo);
    players->put(kKalv, p.kalv);
    players->put(kDiff, p.diff);
    players->put(kGames, p.games);
  }
  writeListings(*players);
}

const char* const kFiles[] = {"kalv-alphab.txt", "kalv-elo.txt", "kalv-kalv.txt", "kalv-diff.txt"};

TEST(ListingsTest, OrdersKeepTiesInRowOrderAndPlaceOverflowedDiffByTheTrueDifference) {
  TempDir dir;
  InDirectory in(dir.path());
  FakeConsole fake;
  // Answers the one prompt: -11000 needs six characters and Diff shows five.
  fake.keys() = "d";
  const std::vector<Player> rows = {
      {"de Vries", 2000, 2100, 100, 1}, {"Zhou", 2000, 2100, 100, 2}, {"Lim", 1500, -400, -1900, 3},
      {" Ann", 12000, 1000, -11000, 4}, {"Li", 2100, 2050, -50, 5},   {"\x82tienne", 0, 1, 1, 6},
  };
  writeFor(rows);
  const Player& deVries = rows[0];
  const Player& zhou = rows[1];
  const Player& lim = rows[2];
  const Player ann = {" Ann", 12000, 1000, 0, 4};  // Diff holds the marker: shows 0
  const Player& li = rows[4];
  const Player& etienne = rows[5];
  // Names compare as unsigned bytes: blank, capitals, small letters, then 0x82. In the last
  // listing Ann's true -11000 puts it below Lim's -1900; the 0 it shows would have put it between
  // 1 and -50.
  const std::string expected[] = {
      row(ann) + row(li) + row(lim) + row(zhou) + row(deVries) + row(etienne),
      row(ann) + row(li) + row(deVries) + row(zhou) + row(lim) + row(etienne),
      row(deVries) + row(zhou) + row(li) + row(ann) + row(etienne) + row(lim),
      row(deVries) + row(zhou) + row(etienne) + row(li) + row(lim) + row(ann),
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dir.read(kFiles[i]), expected[i] + "\x1a") << kFiles[i];
  std::string console = "Error DBFNTX/1021  Data width error: DIFF (Quit, Default) d";
  for (const std::string& e : expected) console += e + "\r\n";
  EXPECT_EQ(fake.shown(), console);
}

// A table of many players, as a run lists them: the rows are made in parts
// side by side, and every row is the player's, across the parts' boundaries
// too; every seventh Diff holds the overflow marker, displayed as 0. The
// orders, each made on a thread beside the writing, are the stable sorts of
// the rows by each listing's rule (Diff by Kalv - Elo), written here as
// plainly as they read.
TEST(ListingsTest, ManyPlayersListedInEachOrderWithRowsMadeInParts) {
  TempDir dir;
  InDirectory in(dir.path());
  FakeConsole fake;
  std::unique_ptr<RecordTable> players = createPlayerTable();
  std::string expected;
  std::vector<Player> listed;
  std::vector<std::string> names;
  names.reserve(70000);
  constexpr int kPlayers = 70000;
  for (int i = 1; i <= kPlayers; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%06d", i);
    Player p{name, 1000 + i % 2000, 900 + i % 1500, (900 + i % 1500) - (1000 + i % 2000), i % 99};
    players->append();
    players->put(kPlayer, std::string_view(p.name));
    players->put(kElo, p.elo);
    players->put(kKalv, p.kalv);
    players->put(kGames, p.games);
    if (i % 7 == 0) {
      players->putOverflowMarker(kDiff);
      p.diff = 0;
    } else {
      players->put(kDiff, p.diff);
    }
    expected += row(p);
    names.emplace_back(name);
    listed.push_back(p);
    listed.back().name = names.back().c_str();
  }
  writeListings(*players, startListings(*players));
  EXPECT_TRUE(dir.read(kFiles[0]) == expected + "\x1a");  // by name: the row order
  using Rule = bool (*)(const Player&, const Player&);
  const Rule rules[] = {
      [](const Player& a, const Player& b) { return a.elo > b.elo; },
      [](const Player& a, const Player& b) { return a.kalv > b.kalv; },
      [](const Player& a, const Player& b) { return a.kalv - a.elo > b.kalv - b.elo; },
  };
  for (size_t k = 0; k < std::size(rules); ++k) {
    std::vector<Player> sorted = listed;
    std::stable_sort(sorted.begin(), sorted.end(), rules[k]);
    std::string rows;
    for (const Player& p : sorted) rows += row(p);
    EXPECT_TRUE(dir.read(kFiles[k + 1]) == rows + "\x1a") << kFiles[k + 1];
  }
}

// A listing file whose write fails inside a row: the console shows what
// writing each row piece by piece (line start, then each column with its
// blank) shows, the prompt after the same piece.
TEST(ListingsTest, FailingListingFilePromptsAfterTheSamePieceAsPieceByPiece) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Sized before any c_str() is taken, as a reallocation could leave those pointers dangling. 3000
  // rows are 46 batches of 64 and a partial one of 56.
  std::vector<std::string> names(3000);
  std::vector<Player> list(names.size());
  for (int i = 0; i < 3000; ++i) {
    names[size_t(i)] = "P" + std::to_string(10000 + i);  // ascending
    list[size_t(i)] = {names[size_t(i)].c_str(), 2000 - i, 1900, -i, i};
  }
  auto shown = [&](bool pieceByPiece) {
    TempDir dir;
    InDirectory in(dir.path());
    // /dev/full opens normally and fails writes for lack of space.
    std::filesystem::create_symlink("/dev/full", dir.file("kalv-alphab.txt"));
    FakeConsole fake;
    fake.keys() = "d";
    writeLine({std::string(1000, '-')});  // the console's buffer fills at another row
    if (!pieceByPiece) {
      writeFor(list);
      return fake.shown();
    }
    openMirror("kalv-alphab.txt");
    for (const Player& p : list) {
      std::string r = row(p);
      size_t from = 0;
      for (size_t end : {3, 29, 35, 41, 47, 53}) {
        writeMore({std::string_view(r).substr(from, end - from)});
        from = end;
      }
    }
    closeMirror();
    writeLine({});
    return fake.shown();
  };
  const std::string expected = shown(true);
  ASSERT_NE(expected.find("Write error: kalv-alphab.txt"), std::string::npos);
  // Only the start is compared, since writeListings goes on to three more listings.
  EXPECT_EQ(shown(false).substr(0, expected.size()), expected);
}

TEST(ListingsTest, EmptyTableGivesTheEndMarkOnly) {
  TempDir dir;
  InDirectory in(dir.path());
  // Any bytes left from this text would show after the end mark.
  dir.write("kalv-diff.txt", "a longer file from an earlier run");
  FakeConsole fake;
  writeFor({});
  for (const char* f : kFiles) EXPECT_EQ(dir.read(f), "\x1a") << f;
  EXPECT_EQ(fake.shown(), "\r\n\r\n\r\n\r\n");
}

// Alt+C typed once the first listing has begun ends the run at the next
// look at the keyboard, which comes every 4096 rows: that many rows of the
// first listing are shown, and no more.
TEST(ListingsTest, AltCIsTakenAfterEach4096Rows) {
  TempDir dir;
  InDirectory in(dir.path());
  std::vector<Player> list;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("P" + std::to_string(10000 + i));
  for (const std::string& name : names) list.push_back({name.c_str(), 2000, 2000, 0, 1});
  FakeConsole fake;
  fake.terminal().deliverAfterReads = 1;  // after the look before the listing
  fake.keys() =
      "\x1b"
      "c";
  try {
    writeFor(list);
    ADD_FAILURE() << "no cancel";
  } catch (const RunExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  size_t rows = 0;
  for (size_t at = fake.shown().find("\r\n "); at != std::string::npos;
       at = fake.shown().find("\r\n ", at + 1))
    ++rows;
  EXPECT_EQ(rows, 4096u);
  EXPECT_EQ(fake.errors().rfind("\r\nCancelled at: ", 0), 0u) << fake.errors();
}

// The line of listings.cc that marks the step `code` begins for the call
// chain: the line just above the first line holding `code`, comments
// between them passed over.
int markedLineBefore(std::string_view code) {
  std::ifstream source(std::string(KALVORO_SOURCE_DIR) + "/src/report/listings.cc");
  std::vector<std::string> lines;
  for (std::string line; std::getline(source, line);) lines.push_back(line);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].find(code) == std::string::npos) continue;
    size_t mark = i - 1;
    while (mark > 0 && lines[mark].find_first_not_of(' ') != std::string::npos &&
           lines[mark].compare(lines[mark].find_first_not_of(' '), 2, "//") == 0)
      --mark;
    return int(mark) + 1;
  }
  return -1;
}

// Each step of a listing names its own line when the run ends in it: a
// cancel before the listing, a create failure answered Quit, a write
// failure answered Quit while rows are written, and one at the close.
TEST(ListingsTest, EachStepNamesItsLineWhenTheRunEndsThere) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("P" + std::to_string(10000 + i));
  auto players = [&](size_t count) {
    std::vector<Player> list;
    for (size_t i = 0; i < count; ++i) list.push_back({names[i].c_str(), 2000, 2000, 0, 1});
    return list;
  };
  struct Case {
    const char* name;
    std::string keys;
    size_t players;
    bool directory;  // kalv-alphab.txt a directory (create fails), else /dev/full
    std::string step;
    std::string shape;  // how the line is named: "%d" stands for it
  };
  const Case cases[] = {
      {"cancel before the listing",
       "\x1b"
       "c",
       2, false, "pollKeyboard();", "Cancelled at: writeListings (%d)"},
      {"create failure", "q", 2, true, "openMirror(", "Called from writeListings(%d)"},
      {"write failure among the rows", "q", 3000, false,
       "for (size_t at = 0; at < records.size(); ++at)", "Called from writeListings(%d)"},
      {"write failure at the close (no rows)", "q", 0, false, "closeMirror();",
       "Called from writeListings(%d)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    InDirectory in(dir.path());
    if (c.directory) {
      std::filesystem::create_directory(dir.file("kalv-alphab.txt"));
    } else {
      std::filesystem::create_symlink("/dev/full", dir.file("kalv-alphab.txt"));
    }
    FakeConsole fake;
    fake.keys() = c.keys;
    EXPECT_THROW(writeFor(players(c.players)), RunExit) << c.name;
    const int line = markedLineBefore(c.step);
    ASSERT_GT(line, 0) << c.step;
    std::string named = c.shape;
    named.replace(named.find("%d"), 2, std::to_string(line));
    EXPECT_NE(fake.errors().find(named), std::string::npos) << c.name << ": " << fake.errors();
  }
}

}  // namespace
}  // namespace kalvoro
