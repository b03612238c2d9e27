// Speed of the record store: field access, append, keyed lookup, building an
// order, and a loop shaped like the aggregation pass over millions of games.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/record_table.h"

namespace kalvoro {
namespace {

enum GameField { kWhite, kBlack, kResult, kWhiteElo, kBlackElo };
enum PlayerField { kPlayer, kGames, kSum, kElo, kKalv, kDiff };

std::vector<FieldSpec> gameFields() {
  return {{"White", FieldType::Character, 25},
          {"Black", FieldType::Character, 25},
          {"Result", FieldType::Character, 10},
          {"WhiteElo", FieldType::Numeric, 5},
          {"BlackElo", FieldType::Numeric, 5}};
}

std::vector<FieldSpec> playerFields() {
  return {{"Player", FieldType::Character, 25}, {"Games", FieldType::Numeric, 5},
          {"Sum", FieldType::Numeric, 9},       {"Elo", FieldType::Numeric, 5},
          {"Kalv", FieldType::Numeric, 5},      {"Diff", FieldType::Numeric, 5}};
}

// Resident memory of the process, in bytes.
size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// A distinct player name of at most 25 bytes, in mixed case.
std::string playerName(uint32_t n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Player%07u, Surname", n);
  return buffer;
}

void lowerKey(std::string_view name, std::string& key) {
  key.assign(name.substr(0, 25));
  key.resize(25, ' ');
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
}

void lookupKey(const RecordView& t, OrderKey& k) {
  k.numeric = false;
  lowerKey(t.getText(kPlayer), k.text);
}

void BM_PutGetNumber(benchmark::State& state) {
  RecordTable t(playerFields());
  t.append();
  int64_t v = 0;
  for (auto _ : state) {
    t.put(kGames, (t.getNumber(kGames) + 1) % 99999);
    t.put(kSum, v);
    v = (v + 7919) % 999999999;
    benchmark::DoNotOptimize(t.getNumber(kSum));
  }
  state.SetItemsProcessed(state.iterations() * 2);  // puts
}
BENCHMARK(BM_PutGetNumber);

void BM_PutReal(benchmark::State& state) {
  RecordTable t(playerFields());
  t.append();
  double v = 0.25;
  for (auto _ : state) {
    t.put(kKalv, v);
    v = v > 9000 ? 0.25 : v + 1.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutReal);

void BM_PutGetText(benchmark::State& state) {
  RecordTable t(playerFields());
  t.append();
  const std::string names[] = {"Anna", "Bruno Bertolini-Castellano Junior", ""};
  size_t i = 0;
  for (auto _ : state) {
    t.put(kPlayer, names[i]);
    benchmark::DoNotOptimize(t.getText(kPlayer).data());
    i = (i + 1) % 3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutGetText);

// Appending a million game records; reports the heap bytes per record.
void BM_AppendGames(benchmark::State& state) {
  const int64_t count = state.range(0);
  double bytesPerRecord = 0;
  for (auto _ : state) {
    size_t before = residentBytes();
    RecordTable t(gameFields());
    for (int64_t i = 0; i < count; ++i) {
      t.append();
      t.put(kWhiteElo, int64_t{2000});
    }
    bytesPerRecord = (double(residentBytes()) - double(before)) / double(count);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["bytes_per_record"] = bytesPerRecord;
}
BENCHMARK(BM_AppendGames)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Full-width seeks in an order of a million distinct 25-byte keys.
void BM_SeekDistinctKeys(benchmark::State& state) {
  const uint32_t count = 1000000;
  RecordTable t(playerFields());
  t.createOrder("Ordine_Alfabetico", lookupKey, Direction::Ascending);
  for (uint32_t n = 0; n < count; ++n) {
    t.append();
    t.put(kPlayer, playerName(uint32_t(uint64_t(n) * 7919 % count)));
  }
  std::vector<std::string> keys(1 << 16);
  std::mt19937 random(1);
  for (std::string& k : keys)
    lowerKey(playerName(random() % (state.range(0) ? 2 * count : count)), k);
  t.seek(keys[0]);  // sets up the lookup index
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    t.seek(keys[i++ & (keys.size() - 1)]);
    hits += t.found();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SeekDistinctKeys)->Arg(0)->Arg(1);

// Building a numeric order over a million rows, then walking it once.
void BM_CreateOrderNumeric(benchmark::State& state) {
  const uint32_t count = 1000000;
  RecordTable t(playerFields());
  std::mt19937 random(2);
  for (uint32_t n = 0; n < count; ++n) {
    t.append();
    t.put(kElo, int64_t(random() % 3000));
  }
  auto byElo = [](const RecordView& r, OrderKey& k) {
    k.numeric = true;
    k.number = r.getNumber(kElo);
  };
  for (auto _ : state) {
    t.createOrder("ordinamento", byElo, Direction::Descending);
  }
  state.SetItemsProcessed(state.iterations() * count);
  int64_t sum = 0;
  auto start = std::chrono::steady_clock::now();
  t.evalAll([&] { sum += t.getNumber(kElo); });
  state.counters["walk_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CreateOrderNumeric)->Unit(benchmark::kMillisecond);

// Building the order by name of 300,000 players, as the first listing's:
// each name a capital (drawn as unevenly as a real list's first letters),
// three to five of ten letters, a comma and three to ten of twenty letters,
// so that many names share their first bytes.
void BM_CreateOrderByName(benchmark::State& state) {
  const uint32_t count = 300000;
  RecordTable t(playerFields());
  std::mt19937 random(3);
  const std::string initials = "SSSSMMMBBBKKHHGGPPRRWWCDLNTAEFJOVZ";
  for (uint32_t n = 0; n < count; ++n) {
    std::string name(1, initials[random() % initials.size()]);
    for (uint32_t k = 3 + random() % 3; k > 0; --k) name += "aeioulnrst"[random() % 10];
    name += ", ";
    for (uint32_t k = 3 + random() % 8; k > 0; --k) name += "abcdefghiklmnoprstuv"[random() % 20];
    t.append();
    t.put(kPlayer, name);
  }
  auto byName = [](const RecordView& r, OrderKey& k) {
    k.numeric = false;
    k.text.assign(r.getText(kPlayer));
  };
  for (auto _ : state) {
    t.createOrder("ordinamento", byName, Direction::Ascending);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateOrderByName)->Unit(benchmark::kMillisecond);

// Game tables of 5,000,000 games among 300,000 players, built once.
// Uniform: both players of every game drawn uniformly, so nearly every
// lookup misses the processor caches (the worst case). Few: the same among
// 1,000 players, so nothing misses (the processor's own cost). Events: games come in
// events of 8 to 64 players who meet each other over 7 rounds, players drawn
// with a bias towards a more active fifth of the pool, as in a game file that
// is a sequence of tournaments.
const uint32_t kGameCount = 5000000;
const uint32_t kPlayerCount = 300000;
const uint32_t kFewPlayers = 1000;  // all of them stay in the caches

void addGame(RecordTable& games, uint32_t white, uint32_t black, uint32_t g, std::mt19937& random) {
  games.append();
  games.put(kWhite, playerName(white));
  games.put(kBlack, playerName(black));
  games.put(kResult, g % 3 == 0 ? "1-0" : g % 3 == 1 ? "1/2-1/2" : "0-1");
  games.put(kWhiteElo, int64_t(1500 + random() % 1000));
  games.put(kBlackElo, int64_t(1500 + random() % 1000));
}

enum class Draw { Uniform, Events, Few };

RecordTable& gameTable(Draw draw) {
  static std::unique_ptr<RecordTable> tables[3];
  std::unique_ptr<RecordTable>& table = tables[int(draw)];
  if (table) return *table;
  table = std::make_unique<RecordTable>(gameFields());
  std::mt19937 random(3);
  uint32_t g = 0;
  while (g < kGameCount) {
    if (draw != Draw::Events) {
      uint32_t pool = draw == Draw::Uniform ? kPlayerCount : kFewPlayers;
      addGame(*table, random() % pool, random() % pool, g++, random);
      continue;
    }
    std::vector<uint32_t> field(8 + random() % 57);
    for (uint32_t& p : field)
      p = random() % 2 ? random() % (kPlayerCount / 5) : random() % kPlayerCount;
    for (size_t games = field.size() * 7 / 2; games > 0 && g < kGameCount; --games) {
      addGame(*table, field[random() % field.size()], field[random() % field.size()], g++, random);
    }
  }
  return *table;
}

// Reading every game of the table, as the aggregation pass does, without
// the player table: the part of the pass that is a sequential scan.
void BM_GameScan(benchmark::State& state) {
  RecordTable& games = gameTable(Draw(state.range(0)));
  std::string key;
  for (auto _ : state) {
    int64_t sum = 0;
    for (games.goTop(); !games.atEnd(); games.skip()) {
      sum += games.getNumber(kWhiteElo) + games.getNumber(kBlackElo);
      sum += games.getText(kResult)[0];
      lowerKey(games.getText(kWhite), key);
      sum += key[3];
      lowerKey(games.getText(kBlack), key);
      sum += key[3];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kGameCount);
}
BENCHMARK(BM_GameScan)->ArgName("draw")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The aggregation pass over a game table: for each game, read it, then for
// White and Black a seek, an append with two puts for a new player, and puts
// of the game count and the sum; finally one walk of the lookup order.
void BM_AggregationPass(benchmark::State& state) {
  RecordTable& games = gameTable(Draw(state.range(0)));
  double bytesPerPlayer = 0;
  for (auto _ : state) {
    size_t before = residentBytes();
    RecordTable players(playerFields());
    players.createOrder("Ordine_Alfabetico", lookupKey, Direction::Ascending);
    std::string key;
    auto count = [&](std::string_view name, int64_t elo, int64_t contribution) {
      lowerKey(name, key);
      players.seek(key);
      if (!players.found()) {
        players.append();
        players.put(kPlayer, name);
        players.put(kElo, elo);
      }
      players.put(kGames, players.getNumber(kGames) + 1);
      players.put(kSum, players.getNumber(kSum) + contribution);
    };
    for (games.goTop(); !games.atEnd(); games.skip()) {
      int64_t whiteElo = games.getNumber(kWhiteElo);
      int64_t blackElo = games.getNumber(kBlackElo);
      bool won = games.getText(kResult)[0] == '1';
      count(games.getText(kWhite), whiteElo, blackElo + (won ? 400 : -400));
      count(games.getText(kBlack), blackElo, whiteElo + (won ? -400 : 400));
    }
    players.evalAll([&] {});  // sorts the lookup order once
    bytesPerPlayer = (double(residentBytes()) - double(before)) / double(players.recordCount());
    state.counters["players"] = double(players.recordCount());
  }
  state.SetItemsProcessed(state.iterations() * kGameCount);
  state.counters["bytes_per_player"] = bytesPerPlayer;
}
BENCHMARK(BM_AggregationPass)
    ->ArgName("draw")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace kalvoro

BENCHMARK_MAIN();
