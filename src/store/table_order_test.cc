#include "store/table_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "store/record_table.h"

namespace kalvoro {
namespace {

enum Field { kName, kValue };

std::vector<FieldSpec> testFields() {
  return {{"Name", FieldType::Character, 25}, {"Value", FieldType::Numeric, 5}};
}

std::string padded(std::string_view text) {
  std::string s(text);
  s.resize(25, ' ');
  return s;
}

void byName(const RecordView& t, OrderKey& k) {
  k.numeric = false;
  k.text.assign(t.getText(kName));
}

void byLowerName(const RecordView& t, OrderKey& k) {
  byName(t, k);
  for (char& c : k.text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
}

void byValue(const RecordView& t, OrderKey& k) {
  k.numeric = true;
  k.number = t.getNumber(kValue);
}

void appendRow(RecordTable& t, std::string_view name, int64_t value) {
  t.append();
  t.put(kName, name);
  t.put(kValue, value);
}

// The name's first five bytes: a key no wider than the eight bytes that the
// sort takes at once.
void byShortName(const RecordView& t, OrderKey& k) {
  k.numeric = false;
  k.text.assign(t.getText(kName).substr(0, 5));
}

// The name's first 17 bytes: a key one byte longer than the 16 that the
// sort compares before it reads the keys.
void byMidName(const RecordView& t, OrderKey& k) {
  k.numeric = false;
  k.text.assign(t.getText(kName).substr(0, 17));
}

// The record numbers in the active order, from goTop to the end.
std::vector<uint32_t> traversal(RecordTable& t) {
  std::vector<uint32_t> records;
  t.evalAll([&] { records.push_back(t.recordNumber()); });
  return records;
}

TEST(TableOrderTest, SameNameByFirstTenCharactersWithoutCase) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"ordinamento", "ORDINAMENTO", true},
      {"ordinamento", "Ordinamenti", true},
      {"Ordine_Alfabetico", "ordinamento", false},
      {"Ordine_Alfabetico", "ORDINE_ALFxyz", true},
      {"abc", "abcd", false},
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sameOrderName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(TableOrderTest, EmptyTableThenAppendedRecordIsFound) {
  RecordTable t(testFields());
  t.createOrder("Ordine_Alfabetico", byLowerName, Direction::Ascending);
  EXPECT_TRUE(t.atEnd());
  EXPECT_EQ(t.orderCount(), 1u);
  t.goTop();
  EXPECT_TRUE(t.atEnd());
  t.seek(padded("anna"));
  EXPECT_FALSE(t.found());
  EXPECT_TRUE(t.atEnd());

  // As the aggregation pass does it: a miss, an append, then the same key.
  t.append();
  t.put(kName, "Anna");
  t.seek(padded("anna"));
  EXPECT_TRUE(t.found());
  EXPECT_EQ(t.recordNumber(), 1u);
  t.seek(padded("ann"));
  EXPECT_FALSE(t.found());
}

TEST(TableOrderTest, SeekMatchesWholeKeyOrPrefixOnly) {
  RecordTable t(testFields());
  appendRow(t, "anna", 1);
  appendRow(t, "bruno", 2);
  appendRow(t, "bruno", 3);
  t.createOrder("lookup", byName, Direction::Ascending);
  const struct {
    std::string text;
    uint32_t record;  // 0: not found
  } cases[] = {
      {padded("bruno"), 2}, {padded("brun"), 0},
      {padded("anna"), 1},  {padded("bruno") + "xyz", 2},  // cut to the key width
      {"brun", 2},          {"b", 2},
      {"ann", 1},           {"", 1},
      {"annb", 0},          {"c", 0},
      {padded("a"), 0},
  };
  for (const auto& c : cases) {
    t.goTop();
    t.seek(c.text);
    EXPECT_EQ(t.found(), c.record != 0) << '"' << c.text << '"';
    EXPECT_EQ(t.recordNumber(), c.record ? c.record : 4u) << '"' << c.text << '"';
    if (c.record == 0) {
      EXPECT_TRUE(t.atEnd());
      EXPECT_EQ(t.getText(kName), padded(""));
      EXPECT_EQ(t.getNumber(kValue), 0);
    }
  }
}

TEST(TableOrderTest, TiesStayInRecordOrderInBothDirections) {
  RecordTable t(testFields());
  for (int64_t v : {1800, 2000, 1500, 2100, 1000, 1200, 2000}) appendRow(t, "", v);
  t.createOrder("ordinamento", byValue, Direction::Descending);
  EXPECT_EQ(t.recordNumber(), 4u);  // createOrder ends with goTop
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{4, 2, 7, 1, 3, 6, 5}));
  t.createOrder("ordinamento", byValue, Direction::Ascending);
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{5, 6, 3, 1, 2, 7, 4}));
}

TEST(TableOrderTest, NegativeNumbersDescending) {
  RecordTable t(testFields());
  for (int64_t v : {50, -370, -433, -1900, 0}) appendRow(t, "", v);
  t.createOrder("ordinamento", byValue, Direction::Descending);
  std::vector<int64_t> values;
  t.evalAll([&] { values.push_back(t.getNumber(kValue)); });
  EXPECT_EQ(values, (std::vector<int64_t>{50, 0, -370, -433, -1900}));
}

TEST(TableOrderTest, CharacterKeysCompareAsUnsignedBytes) {
  RecordTable t(testFields());
  for (std::string_view name : {"Zhou", "de Vries", "\xC9mile", "Li", "Lim", " Ann", "~x"}) {
    appendRow(t, name, 0);
  }
  t.createOrder("ordinamento", byName, Direction::Ascending);
  std::vector<std::string> names;
  t.evalAll([&] { names.emplace_back(t.getText(kName)); });
  std::vector<std::string> expected;
  for (std::string_view name : {" Ann", "Li", "Lim", "Zhou", "de Vries", "~x", "\xC9mile"}) {
    expected.push_back(padded(name));
  }
  EXPECT_EQ(names, expected);
}

TEST(TableOrderTest, CreatingUnderTheSameNameReplaces) {
  RecordTable t(testFields());
  for (int64_t v : {3, 1, 2}) appendRow(t, std::to_string(v), v);
  t.createOrder("Ordine_Alfabetico", byLowerName, Direction::Ascending);
  t.createOrder("ordinamento", byValue, Direction::Ascending);
  t.createOrder("ordinamento", byValue, Direction::Descending);
  t.createOrder("ORDINAMENTO", byName, Direction::Descending);
  t.createOrder("ordinamento", byValue, Direction::Ascending);
  EXPECT_EQ(t.orderCount(), 2u);
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{2, 3, 1}));
  t.createOrder("Ordine_Alfabetico", byName, Direction::Descending);
  EXPECT_EQ(t.orderCount(), 2u);
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{1, 3, 2}));
}

// A listing's order: sorted and installed with its keys dropped, it is
// traversed as before, also from a record reached otherwise (the search
// for the next entry then goes without keys); a seek finds nothing, and a
// record appended later stays out of it. releaseOrders leaves the table
// without a sequence until the next order is installed.
TEST(TableOrderTest, AnOrderWithoutItsKeysIsStillTraversed) {
  for (auto key : {byName, byValue}) {
    RecordTable t(testFields());
    for (int64_t v : {1800, 2000, 1500, 2100, 1000, 1200, 2000}) appendRow(t, std::to_string(v), v);
    t.createOrder("Ordine_Alfabetico", byLowerName, Direction::Ascending);
    t.releaseOrders();
    EXPECT_TRUE(traversal(t).empty());
    t.seek(padded("2000"));
    EXPECT_FALSE(t.found());

    std::unique_ptr<TableOrder> order = t.prepareOrder("ordinamento", key, Direction::Descending);
    order->sortAndDropKeys();
    t.installOrder(std::move(order));
    const std::vector<uint32_t> expected{4, 2, 7, 1, 3, 6, 5};
    EXPECT_EQ(traversal(t), expected);
    t.go(1);
    t.skip();
    EXPECT_EQ(t.recordNumber(), 3u);
    t.seek(padded("2000"));
    EXPECT_FALSE(t.found());
    appendRow(t, "9999", 9999);
    EXPECT_EQ(traversal(t), expected);
  }
}

TEST(TableOrderTest, FoundIsFalseAfterAnyOtherMove) {
  RecordTable t(testFields());
  appendRow(t, "anna", 1);
  appendRow(t, "bruno", 2);
  t.createOrder("lookup", byName, Direction::Ascending);
  const std::vector<void (*)(RecordTable&)> moves = {
      [](RecordTable& r) { r.goTop(); },
      [](RecordTable& r) { r.skip(); },
      [](RecordTable& r) { r.append(); },
      [](RecordTable& r) { r.evalAll([] {}); },
  };
  for (auto move : moves) {
    t.seek(padded("anna"));
    ASSERT_TRUE(t.found());
    move(t);
    EXPECT_FALSE(t.found());
  }
}

// An appended record's key is taken when the table leaves it, with the
// values it holds then, and goes after every equal key.
TEST(TableOrderTest, AppendedRecordsEnterWithTheirLatestKey) {
  RecordTable t(testFields());
  for (int64_t v : {7, 5}) appendRow(t, "", v);
  t.createOrder("ordinamento", byValue, Direction::Descending);
  t.append();
  t.put(kValue, int64_t{9});
  t.put(kValue, int64_t{7});  // still the current record: 7 counts
  t.append();
  t.put(kValue, int64_t{7});
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{1, 3, 4, 2}));

  // Skipping from a record reached by seek or append continues in order.
  t.createOrder("lookup", byName, Direction::Ascending);
  for (std::string_view name : {"carla", "anna", "bruno"}) appendRow(t, name, 0);
  EXPECT_EQ(t.recordNumber(), 7u);
  t.skip();
  EXPECT_EQ(t.getText(kName), padded("carla"));
  t.seek(padded("anna"));
  t.skip();
  EXPECT_EQ(t.recordNumber(), 7u);
  t.skip();
  t.skip();
  EXPECT_TRUE(t.atEnd());
}

// Numeric keys near each other and keys spread over almost all of 64 bits
// sort alike (they are sorted by different means), in both directions, with
// ties in record order; records added while another order is active are in
// an order created again under the old name.
TEST(TableOrderTest, NumericKeysNearAndFarApartSortAlike) {
  std::mt19937 random(7);
  RecordTable t(testFields());
  std::vector<int64_t> values{0};
  auto add = [&] {
    values.push_back(int64_t(random() % 2970) * 37 - 9999);  // ties, -9999 to 99854
    appendRow(t, "", values.back());
  };
  for (int i = 0; i < 3000; ++i) add();
  auto byWideValue = [](const RecordView& table, OrderKey& k) {
    k.numeric = true;
    k.number = table.getNumber(kValue) * 92233720368547;  // up to +-9.2e18
  };
  for (Direction direction : {Direction::Ascending, Direction::Descending}) {
    std::vector<uint32_t> expected(values.size() - 1);
    for (uint32_t r = 1; r < values.size(); ++r) expected[r - 1] = r;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      return direction == Direction::Ascending ? values[a] < values[b] : values[a] > values[b];
    });
    t.createOrder("ordinamento", byValue, direction);
    EXPECT_EQ(traversal(t), expected);
    t.createOrder("wide", byWideValue, direction);
    EXPECT_EQ(traversal(t), expected);
  }
  for (int i = 0; i < 100; ++i) add();
  t.createOrder("ordinamento", byValue, Direction::Ascending);
  std::vector<uint32_t> got = traversal(t);
  EXPECT_EQ(got.size(), values.size() - 1);
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                             [&](uint32_t a, uint32_t b) { return values[a] < values[b]; }));
  EXPECT_EQ(t.orderCount(), 2u);
}

// Numeric keys further apart than 32 bits, lying on both sides of 0 so
// that their lowest and highest sum to 0: sorted by their whole value.
TEST(TableOrderTest, NumericKeysFarApartAroundZeroSortByValue) {
  RecordTable t(testFields());
  const std::vector<int64_t> values{0, 3000, -5000, 0, 5000, -3, 7, -4000, 4000, 3};
  for (size_t r = 1; r < values.size(); ++r) appendRow(t, "", values[r]);
  for (Direction direction : {Direction::Ascending, Direction::Descending}) {
    t.createOrder(
        "far",
        [](const RecordView& table, OrderKey& k) {
          k.numeric = true;
          k.number = table.getNumber(kValue) * 1000000;  // -5e9 to 5e9
        },
        direction);
    std::vector<uint32_t> expected(values.size() - 1);
    for (uint32_t r = 1; r < values.size(); ++r) expected[r - 1] = r;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      return direction == Direction::Ascending ? values[a] < values[b] : values[a] > values[b];
    });
    EXPECT_EQ(traversal(t), expected);
  }
}

// Fewer keys than the radix sort takes, each kind that is sorted by its
// head alone (a text key of at most eight bytes, numbers further apart than
// 32 bits): sorted by comparison, with ties in record order, in both
// directions, for sets around the sizes where the comparison sort changes
// its means.
TEST(TableOrderTest, FewKeysSortByComparisonWithTiesInRecordOrder) {
  std::mt19937 random(17);
  auto byFarValue = [](const RecordView& table, OrderKey& k) {
    k.numeric = true;
    k.number = table.getNumber(kValue) * 1000000;  // further apart than 32 bits
  };
  for (size_t size : {size_t(15), size_t(17), size_t(200), size_t(1023)}) {
    SCOPED_TRACE(size);
    RecordTable t(testFields());
    std::vector<std::string> names{""};
    std::vector<int64_t> values{0};
    for (size_t i = 0; i < size; ++i) {
      names.push_back(padded(std::string(1, char('a' + random() % 6)) +
                             std::string(1, char('A' + random() % 3))));
      values.push_back(int64_t(random() % 41) * 250 - 5000);
      appendRow(t, names.back(), values.back());
    }
    for (Direction direction : {Direction::Ascending, Direction::Descending}) {
      for (bool byNumber : {false, true}) {
        std::vector<uint32_t> expected(size);
        for (uint32_t r = 1; r <= size; ++r) expected[r - 1] = r;
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
          const int c = byNumber ? (values[a] > values[b]) - (values[a] < values[b])
                                 : std::memcmp(names[a].data(), names[b].data(), 5);
          return direction == Direction::Ascending ? c < 0 : c > 0;
        });
        if (byNumber) {
          t.createOrder("far", byFarValue, direction);
        } else {
          t.createOrder("short", byShortName, direction);
        }
        EXPECT_EQ(traversal(t), expected) << byNumber;
      }
    }
  }
}

// Keys that differ only in the lowest bit of one of their first eight
// bytes are told apart by it, in both directions.
TEST(TableOrderTest, KeysDifferingInOneBitAreToldApart) {
  for (size_t at = 0; at < 8; ++at) {
    RecordTable t(testFields());
    std::string higher = "abcdefghij", lower = higher;
    higher[at] = char(higher[at] | 1);
    lower[at] = char(lower[at] & ~1);
    appendRow(t, higher, 0);
    appendRow(t, lower, 0);
    t.createOrder("by name", byName, Direction::Ascending);
    EXPECT_EQ(traversal(t), (std::vector<uint32_t>{2, 1})) << at;
    t.createOrder("by name", byName, Direction::Descending);
    EXPECT_EQ(traversal(t), (std::vector<uint32_t>{1, 2})) << at;
  }
}

// A key text shorter than the order's width is filled with blanks, which
// sort above a tab and below "!".
TEST(TableOrderTest, AShortKeyIsFilledWithBlanks) {
  RecordTable t(testFields());
  const std::vector<std::string> texts{"", "b!", "b\t", "b", "zz"};
  for (size_t r = 1; r < texts.size(); ++r) appendRow(t, texts[r], 0);
  t.go(4);  // "zz": the sample gives a key of two bytes
  t.createOrder(
      "short",
      [](const RecordView& table, OrderKey& k) {
        k.text = std::string(table.getText(kName));
        k.text.erase(k.text.find_last_not_of(' ') + 1);
      },
      Direction::Ascending);
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{2, 3, 1, 4}));  // "b\t", "b ", "b!", "zz"
}

// Text keys that tie on their first 8 or 16 bytes (the parts the sort
// compares before it reads the keys) are ordered by the bytes after them,
// in a set sorted at once and in one sorted by parts.
TEST(TableOrderTest, KeysThatTieOnSixteenBytesSortByTheRest) {
  for (size_t count : {size_t(12), size_t(5000)}) {
    for (const auto& tiedAndWidth : {std::pair{size_t(8), size_t(9)},
                                     {size_t(8), size_t(12)},
                                     {size_t(16), size_t(17)},
                                     {size_t(16), size_t(25)}}) {
      // Plain variables: the key function captures the width, which Clang
      // before 16 does not allow for a structured binding.
      const size_t tied = tiedAndWidth.first;
      const size_t width = tiedAndWidth.second;
      RecordTable t(testFields());
      std::vector<std::string> keys{""};
      for (size_t r = 1; r <= count; ++r) {
        // The same `tied` bytes, then bytes that descend as records ascend.
        std::string name = std::string("Lastnameaaaaaaaa").substr(0, tied);
        name += char('z' - r % 26);
        name += char('z' - r / 26 % 26);
        keys.push_back(padded(name).substr(0, width));
        appendRow(t, name, 0);
      }
      for (Direction direction : {Direction::Ascending, Direction::Descending}) {
        t.createOrder(
            "tie",
            [width](const RecordView& table, OrderKey& k) {
              k.text.assign(table.getText(kName).substr(0, width));
            },
            direction);
        std::vector<uint32_t> expected(count);
        for (uint32_t r = 1; r <= count; ++r) expected[r - 1] = r;
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
          return direction == Direction::Ascending ? keys[a] < keys[b] : keys[a] > keys[b];
        });
        EXPECT_EQ(traversal(t), expected) << count << " keys of " << width;
      }
    }
  }
}

// Text keys enough for the sort in parts (by the first byte into buckets,
// sorted side by side) and one fewer: sorted as a stable sort orders them,
// in both directions, when the first bytes fall in a few buckets of unlike
// sizes (one holding most keys), in one bucket only, and in every bucket
// from 0x01 to 0xFF. Many keys tie on their first 8 or 16 bytes, some on
// all 25 (then by record number).
TEST(TableOrderTest, ManyTextKeysSortedInPartsSortAlike) {
  std::mt19937 random(29);
  const auto firstByte = std::to_array<std::function<char()>>({
      [&] { return random() % 4 == 0 ? char('A' + random() % 5) : 'S'; },
      [] { return 'M'; },
      [&] { return char(1 + random() % 255); },
  });
  for (size_t shape = 0; shape < firstByte.size(); ++shape) {
    for (size_t size : {size_t(32767), size_t(32768), size_t(70001)}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << ", " << size << " keys");
      RecordTable t(testFields());
      std::vector<std::string> keys{""};
      for (size_t i = 0; i < size; ++i) {
        std::string name(1, firstByte[shape]());
        name += std::string("chmidtbergerson").substr(0, random() % 16);
        for (size_t n = random() % 10; n > 0; --n) name += char('a' + random() % 3);
        keys.push_back(padded(name));
        appendRow(t, name, 0);
      }
      for (Direction direction : {Direction::Ascending, Direction::Descending}) {
        std::vector<uint32_t> expected(size);
        for (uint32_t r = 1; r <= size; ++r) expected[r - 1] = r;
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
          const int c = std::memcmp(keys[a].data(), keys[b].data(), 25);
          return direction == Direction::Ascending ? c < 0 : c > 0;
        });
        t.createOrder("by name", byName, direction);
        EXPECT_EQ(traversal(t), expected) << int(direction);
      }
    }
  }
}

// A key of the other kind than the order's sample (the current record's
// key when it is created: the last record's here): a number for a text
// order is written in digits, a text for a numeric order read as a number.
TEST(TableOrderTest, AKeyOfTheOtherKindIsConverted) {
  RecordTable t(testFields());
  for (auto [name, value] : {std::pair{"b", 12}, {"a", 3}, {"c", 100}}) appendRow(t, name, value);
  // The last record's key is a text of three bytes; the others numbers.
  t.createOrder(
      "digits",
      [](const RecordView& table, OrderKey& k) {
        k.numeric = table.recordNumber() != 3;
        k.number = table.getNumber(kValue);
        k.text = "12 ";
      },
      Direction::Ascending);
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{1, 3, 2}));  // "12 ", "12 ", "3  "
  t.seek("3");
  EXPECT_TRUE(t.found());
  EXPECT_EQ(t.recordNumber(), 2u);
  // The last record's key is a number; the others texts.
  t.go(3);
  t.createOrder(
      "numbers",
      [](const RecordView& table, OrderKey& k) {
        k.numeric = table.recordNumber() == 3;
        k.number = 50;
        k.text = std::string(table.getText(kName)) == padded("a") ? " -7x" : "60";
      },
      Direction::Descending);
  EXPECT_EQ(traversal(t), (std::vector<uint32_t>{1, 3, 2}));  // 60, 50, -7
  t.seek("-7");
  EXPECT_TRUE(t.found());
  EXPECT_EQ(t.recordNumber(), 2u);
  t.seek("61");
  EXPECT_FALSE(t.found());
}

// From any record the table was moved to (not by a traversal), skip goes
// to the record after it in the order, and from the last to the end.
TEST(TableOrderTest, SkipFromARecordMovedToGoesOnInTheOrder) {
  RecordTable t(testFields());
  const std::vector<int64_t> values{0, 30, 10, 20, 10, 40};
  for (size_t r = 1; r < values.size(); ++r) appendRow(t, "", values[r]);
  t.createOrder("by value", byValue, Direction::Ascending);
  const std::vector<uint32_t> order = traversal(t);  // 2, 4, 3, 1, 5
  ASSERT_EQ(order, (std::vector<uint32_t>{2, 4, 3, 1, 5}));
  // Last first: the order's own cursor never stands on the record moved to.
  for (size_t i = order.size(); i-- > 0;) {
    t.go(order[i]);
    t.skip();
    const uint32_t next = i + 1 < order.size() ? order[i + 1] : uint32_t(values.size());
    EXPECT_EQ(t.recordNumber(), next) << "after " << order[i];
  }
}

// Preparing an order reads every record's key and leaves the table where
// it was.
TEST(TableOrderTest, PreparingAnOrderLeavesThePosition) {
  RecordTable t(testFields());
  for (int64_t v : {3, 1, 2}) appendRow(t, "", v);
  t.go(2);
  std::unique_ptr<TableOrder> order = t.prepareOrder("by value", byValue, Direction::Ascending);
  EXPECT_EQ(t.recordNumber(), 2u);
  EXPECT_EQ(order->size(), 3u);
}

// takeOrder reads the records' bytes, not the current record: its kind
// comes from the blank record, and orders taken on several threads at once,
// while the table moves and writes a field none of them reads, are the
// orders prepareOrder makes (ThreadSanitizer checks the reads).
TEST(TableOrderTest, OrdersTakenOfTheRecordsAloneOnThreadsAtOnce) {
  RecordTable t(testFields());
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i)
    appendRow(t, "n" + std::to_string(random() % 500), int64_t(random() % 2000));
  // Numeric for the blank record (the end position, 3001), text for the others.
  auto blankIsNumeric = [](const RecordView& r, OrderKey& k) {
    k.numeric = r.recordNumber() == 3001;
    k.number = r.getNumber(kValue);
    k.text.assign(r.getText(kValue));
  };
  t.go(5);
  EXPECT_TRUE(t.takeOrder("kind", blankIsNumeric, Direction::Ascending)->numeric());
  EXPECT_FALSE(t.prepareOrder("kind", blankIsNumeric, Direction::Ascending)->numeric());

  const KeyFunction keys[] = {byName, byValue, byMidName, byShortName};
  std::vector<std::vector<uint32_t>> expected;
  t.go(0);
  for (const KeyFunction& key : keys) {
    std::unique_ptr<TableOrder> order = t.prepareOrder("o", key, Direction::Descending);
    const std::span<const uint32_t> records = order->records();
    expected.emplace_back(records.begin(), records.end());
  }
  // Two orders of the names taken on threads while Value is written.
  std::vector<std::vector<uint32_t>> taken(2);
  {
    std::vector<std::thread> threads;
    for (size_t k = 0; k < taken.size(); ++k) {
      threads.emplace_back([&, k] {
        std::unique_ptr<TableOrder> order =
            t.takeOrder("o", k == 0 ? byName : byMidName, Direction::Descending);
        const std::span<const uint32_t> records = order->records();
        taken[k].assign(records.begin(), records.end());
      });
    }
    for (uint32_t record = 1; record <= t.recordCount(); ++record) {
      t.go(record);
      t.put(kValue, t.getNumber(kValue));
    }
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_EQ(taken[0], expected[0]);
  EXPECT_EQ(taken[1], expected[2]);
  t.go(3);
  for (size_t k = 0; k < std::size(keys); ++k) {
    const std::unique_ptr<TableOrder> order = t.takeOrder("o", keys[k], Direction::Descending);
    const std::span<const uint32_t> records = order->records();
    EXPECT_EQ(std::vector<uint32_t>(records.begin(), records.end()), expected[k]) << k;
  }
  EXPECT_EQ(t.recordNumber(), 3u);
}

// Appends, seeks and traversals mixed at random, checked against a plain
// stable sort of the same keys: this exercises the lazily sorted tail, its
// merge, the growth of the lookup index and the cursor that skip uses, for
// a wide text key, one of at most eight bytes, one of 17 and a numeric key.
enum class KeyKind { Name, ShortName, MidName, Value };

class TableOrderModelTest : public ::testing::TestWithParam<std::tuple<KeyKind, Direction>> {};

TEST_P(TableOrderModelTest, MatchesAStableSort) {
  // Plain variables, not a structured binding: the lambdas below capture
  // them, which Clang before 16 does not allow for bindings.
  const KeyKind kind = std::get<0>(GetParam());
  const bool numeric = kind == KeyKind::Value;
  const size_t width = kind == KeyKind::ShortName ? 5 : kind == KeyKind::MidName ? 17 : 25;
  const Direction direction = std::get<1>(GetParam());
  std::mt19937 random(12345);
  const std::string alphabet = std::string("aBb ") + '\xE0';
  auto randomName = [&] {
    // Some names share a prefix longer than the 8 bytes the first sort pass
    // compares, so the passes over later bytes decide their order.
    std::string name = random() % 3 == 0 ? "Lastname" + std::string(random() % 10, 'a') : "";
    for (size_t n = random() % 5; n > 0; --n) name += alphabet[random() % alphabet.size()];
    return name;
  };

  RecordTable t(testFields());
  std::vector<std::string> names{""};  // names[r]: the 25-byte name of record r
  std::vector<int64_t> values{0};
  auto less = [&](uint32_t a, uint32_t b) {
    int c = numeric ? (values[a] > values[b]) - (values[a] < values[b])
                    : std::memcmp(names[a].data(), names[b].data(), width);
    return direction == Direction::Ascending ? c < 0 : c > 0;
  };
  auto reference = [&] {
    std::vector<uint32_t> order(names.size() - 1);
    for (uint32_t r = 1; r < names.size(); ++r) order[r - 1] = r;
    std::stable_sort(order.begin(), order.end(), less);
    return order;
  };
  auto add = [&] {
    names.push_back(padded(randomName()));
    values.push_back(int64_t(random() % 61) - 30);
    appendRow(t, names.back(), values.back());
  };
  // Whether record r's key is what a seek of `text` finds.
  auto matches = [&](uint32_t r, const std::string& text) {
    if (numeric) return values[r] == readNumberField(text);
    return std::string_view(names[r]).substr(0, width).starts_with(
        std::string_view(text).substr(0, width));
  };

  for (int i = 0; i < 2000; ++i) add();  // enough for the radix sort of a build
  const KeyFunction keys[] = {byName, byShortName, byMidName, byValue};
  t.createOrder("model", keys[int(kind)], direction);
  for (int round = 0; round < 2000; ++round) {
    int op = int(random() % 10);
    if (op < 6) {
      add();
      ASSERT_EQ(t.recordNumber(), uint32_t(names.size() - 1));
    } else if (op < 9) {
      std::string text =
          numeric ? std::to_string(int64_t(random() % 71) - 35) : padded(randomName());
      if (op == 8 && !numeric) text.resize(random() % 4);  // a prefix seek
      t.seek(text);
      std::vector<uint32_t> order = reference();
      auto hit =
          std::find_if(order.begin(), order.end(), [&](uint32_t r) { return matches(r, text); });
      ASSERT_EQ(t.found(), hit != order.end()) << '"' << text << '"';
      if (hit != order.end()) {
        ASSERT_EQ(t.recordNumber(), *hit) << '"' << text << '"';
        t.skip();
        uint32_t next = hit + 1 == order.end() ? uint32_t(names.size()) : *(hit + 1);
        ASSERT_EQ(t.recordNumber(), next);
      }
    } else {
      ASSERT_EQ(traversal(t), reference()) << "round " << round;
    }
  }
  EXPECT_EQ(traversal(t), reference());
}

INSTANTIATE_TEST_SUITE_P(Orders, TableOrderModelTest,
                         ::testing::Combine(::testing::Values(KeyKind::Name, KeyKind::ShortName,
                                                              KeyKind::MidName, KeyKind::Value),
                                            ::testing::Values(Direction::Ascending,
                                                              Direction::Descending)));

}  // namespace
}  // namespace kalvoro
