/*
 * These tests drive a RecordTable through puts, gets, copying, moves and traversal, and compare
 * the stored text, the number read back and the display text. Puts and gets act on the current
 * record, so the order of append, go, skip and put matters within a test. A number too wide for
 * its field raises a prompt: the answer is taken from `fake->input`, the prompt and its echo land
 * in `fake->device`, and the report of a quit in `fake->errors`. An empty `device` therefore shows
 * that no failure was raised.
 */
#include "store/record_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "console/call_chain.h"
#include "console/console.h"
#include "console/run_exit.h"
#include "support/fake_terminal.h"

namespace kalvoro {
namespace {

// The values are positions in testFields(), so both lists must keep the same order.
enum Field { kName, kWhiteElo, kSum };

// The widths add up to a record of 39 bytes, with Name at 0, WhiteElo at 25 and Sum at 30. The
// expected strings below are spelled out for these widths.
std::vector<FieldSpec> testFields() {
  return {{"Name", FieldType::Character, 25},
          {"WhiteElo", FieldType::Numeric, 5},
          {"Sum", FieldType::Numeric, 9}};
}

// Every test runs on a console without a terminal, so a data-width failure
// shows the line-form prompt and reads its answer from `fake->input`.
class RecordTableTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move, which leaves `terminal` null. The fixture only
  // borrows the terminal through `fake`.
  void SetUp() override {
    auto terminal = std::make_unique<FakeTerminal>();
    fake = terminal.get();
    installConsole(std::move(terminal));
  }
  void TearDown() override { uninstallConsole(); }

  FakeTerminal* fake = nullptr;
  RecordTable table{testFields()};
};

const std::string kBlankName(25, ' ');

// 123456 has six digits for a five-wide field and 1e300 is far too wide for Sum, so both would
// raise a failure on a real record. At the end, put has to give up before it checks the width.
TEST_F(RecordTableTest, NewTableIsAtItsEndAndIgnoresPut) {
  EXPECT_TRUE(table.atEnd());
  table.goTop();
  EXPECT_TRUE(table.atEnd());
  table.skip();
  EXPECT_TRUE(table.atEnd());
  // At the end the record number is one past the count: 1 for an empty table, 4 after three
  // records.
  EXPECT_EQ(table.recordNumber(), 1u);
  EXPECT_EQ(table.getText(kName), kBlankName);
  EXPECT_EQ(table.getNumber(kWhiteElo), 0);
  EXPECT_EQ(table.displayText(kWhiteElo), "    0");
  table.put(kWhiteElo, int64_t{123456});
  table.put(kSum, 1e300);
  table.put(kName, "Anna");
  EXPECT_EQ(table.getText(kName), kBlankName);
  EXPECT_EQ(table.recordCount(), 0u);
  EXPECT_EQ(fake->device, "");  // no failure was raised
}

TEST_F(RecordTableTest, AppendedRecordIsBlank) {
  table.append();
  EXPECT_FALSE(table.atEnd());
  EXPECT_EQ(table.recordNumber(), 1u);
  EXPECT_EQ(table.getText(kName), kBlankName);
  // getText gives the stored bytes, here five blanks, while getNumber reads them as 0 and
  // displayText formats that 0. Only getText tells a blank field from a stored zero.
  EXPECT_EQ(table.getText(kWhiteElo), "     ");
  EXPECT_EQ(table.getNumber(kWhiteElo), 0);
  EXPECT_EQ(table.displayText(kWhiteElo), "    0");
  EXPECT_EQ(table.displayText(kName), kBlankName);
}

// A record copied into a table of the same fields reads there as it reads
// where it was made, an overflow marker and a blank field included.
TEST_F(RecordTableTest, AppendedCopyReadsAsItsOriginal) {
  table.append();
  table.put(kName, "Anna");
  table.put(kWhiteElo, int64_t(1500));
  table.putOverflowMarker(kSum);
  table.append();
  RecordTable copy(testFields());
  // recordBytes gives the current record, and the last append left the table on record 2, so go
  // comes first.
  table.go(1);
  copy.appendCopy(table.recordBytes());
  table.go(2);
  copy.appendCopy(table.recordBytes());
  EXPECT_EQ(copy.recordCount(), 2u);
  for (uint32_t record : {1u, 2u}) {
    table.go(record);
    copy.go(record);
    EXPECT_EQ(copy.recordBytes(), table.recordBytes()) << record;
    EXPECT_EQ(copy.getText(kName), table.getText(kName));
    EXPECT_EQ(copy.getNumber(kWhiteElo), table.getNumber(kWhiteElo));
    EXPECT_EQ(copy.displayText(kSum), table.displayText(kSum));
  }
  copy.go(1);
  // Sum is the last field, so the rest of the record from its offset is exactly its nine marker
  // characters.
  EXPECT_EQ(copy.recordBytes().substr(copy.fieldOffset(kSum)), "*********");
}

TEST_F(RecordTableTest, FieldsAreFoundWithoutRegardToCase) {
  EXPECT_EQ(table.fieldIndex("whiteelo"), kWhiteElo);
  EXPECT_EQ(table.fieldIndex("SUM"), kSum);
  EXPECT_EQ(table.fieldIndex("Name"), kName);
  // "Elo" is the tail of "WhiteElo": part of a name is no match.
  EXPECT_EQ(table.fieldIndex("Elo"), -1);
  EXPECT_EQ(table.field(kWhiteElo).width, 5);
}

TEST_F(RecordTableTest, CharacterFieldsAreCutOrPadded) {
  // Width counts bytes: the 30-letter value is cut to 25, and the value with a high byte and a tab
  // has 6 bytes, so it gets 19 blanks. Neither special byte is changed.
  const struct {
    std::string_view value;
    std::string stored;
  } cases[] = {
      {"Anna", "Anna" + std::string(21, ' ')},
      {"Abcdefghijklmnopqrstuvwxyz1234", "Abcdefghijklmnopqrstuvwxy"},
      {"", kBlankName},
      {"\xC9mile\t", "\xC9mile\t" + std::string(19, ' ')},
  };
  table.append();
  // One record serves all the cases, so the empty value, coming after a full field, also shows
  // that a put leaves nothing of the old text.
  for (const auto& c : cases) {
    table.put(kName, c.value);
    EXPECT_EQ(table.getText(kName), c.stored);
    EXPECT_EQ(table.displayText(kName), c.stored);
    // WhiteElo follows Name directly, and the five letters cut from the long value would exactly
    // fill it if they were written.
    EXPECT_EQ(table.getText(kWhiteElo), "     ") << "neighbouring field untouched";
  }
}

// A text that is the field's own bytes, or part of them, is put as the
// text it was before the put.
TEST_F(RecordTableTest, AFieldTakesItsOwnBytes) {
  table.append();
  table.put(kName, "Lastname, Firstname");
  // The source is bytes 10 to 18, inside the stretch from 9 to 24 that is padded for the
  // nine-letter result. Writing the blanks before copying the text would wipe it out.
  table.put(kName, table.getText(kName).substr(10, 9));
  EXPECT_EQ(table.getText(kName), "Firstname" + std::string(16, ' '));
  table.put(kName, table.getText(kName).substr(0, 5));
  EXPECT_EQ(table.getText(kName), "First" + std::string(20, ' '));
  table.put(kName, table.getText(kName));
  EXPECT_EQ(table.getText(kName), "First" + std::string(20, ' '));
}

TEST_F(RecordTableTest, NumbersAreStoredAsText) {
  const struct {
    Field field;
    Number value;
    std::string stored;
    int64_t read;
  } cases[] = {
      {kWhiteElo, Number::ofInteger(2650), " 2650", 2650},
      {kWhiteElo, Number::ofInteger(-1234), "-1234", -1234},
      {kWhiteElo, Number::ofInteger(99999), "99999", 99999},
      {kWhiteElo, Number::ofReal(2650.5), " 2651", 2651},
      {kWhiteElo, Number::ofReal(-12.5), "  -13", -13},
      {kWhiteElo, Number::ofReal(-0.4), "    0", 0},
      {kWhiteElo, Number::ofReal(9999.5), "10000", 10000},
      {kSum, Number::ofInteger(999999999), "999999999", 999999999},
      {kSum, Number::ofInteger(-99999999), "-99999999", -99999999},
  };
  table.append();
  for (const auto& c : cases) {
    table.put(c.field, c.value);
    EXPECT_EQ(table.getText(c.field), c.stored);
    EXPECT_EQ(table.getNumber(c.field), c.read);
    EXPECT_EQ(table.displayText(c.field), c.stored);
  }
  EXPECT_EQ(fake->device, "");
}

// Five places hold -9999 to 99999, so 99999.5 fails by rounding to 100000 and -9999.5 by rounding
// to -10000. INT64_MIN has no positive counterpart in 64 bits, and a NaN has no digits at all. The
// prompt gives the field name in upper case.
TEST_F(RecordTableTest, DataWidthFailureWithDefaultLeavesTheMarker) {
  const struct {
    Field field;
    Number value;
    std::string prompt;
  } cases[] = {
      {kWhiteElo, Number::ofInteger(100000), "Error DBFNTX/1021  Data width error: WHITEELO"},
      {kWhiteElo, Number::ofInteger(-12345), "Error DBFNTX/1021  Data width error: WHITEELO"},
      {kWhiteElo, Number::ofReal(99999.5), "Error DBFNTX/1021  Data width error: WHITEELO"},
      {kWhiteElo, Number::ofReal(-9999.5), "Error DBFNTX/1021  Data width error: WHITEELO"},
      {kWhiteElo, Number::ofReal(std::nan("")), "Error DBFNTX/1021  Data width error: WHITEELO"},
      {kSum, Number::ofInteger(-100000000), "Error DBFNTX/1021  Data width error: SUM"},
      {kSum, Number::ofInteger(INT64_MIN), "Error DBFNTX/1021  Data width error: SUM"},
  };
  table.append();
  for (const auto& c : cases) {
    fake->device.clear();
    // The answer must be waiting before the put, which prompts and reads it within the call.
    fake->input = "d";
    table.put(c.field, c.value);
    EXPECT_EQ(fake->device, c.prompt + " (Quit, Default) d");
    int width = table.field(c.field).width;
    EXPECT_EQ(table.getText(c.field), std::string(size_t(width), '*'));
    // A marker reads as 0 and is displayed as 0, so getText is what reveals the overflow.
    EXPECT_EQ(table.getNumber(c.field), 0);
    EXPECT_EQ(table.displayText(c.field), std::string(size_t(width - 1), ' ') + "0");
    table.put(c.field, int64_t{42});  // a fitting number replaces the marker
    EXPECT_EQ(table.getNumber(c.field), 42);
  }
  EXPECT_EQ(fake->errors, "");
}

void putTooWide(RecordTable& table, int& line) {
  KALVORO_TRACE("putTooWide");
  // `line` must name the line of KALVORO_AT, which the report quotes, so nothing may come between
  // the two statements. It is handed out by reference because the put below throws instead of
  // returning.
  line = __LINE__ + 1;
  KALVORO_AT();
  table.put(kWhiteElo, int64_t{100000});
}

TEST_F(RecordTableTest, DataWidthFailureWithQuitEndsTheRun) {
  // "q" answers Quit; no input at all (end of input) does too.
  for (std::string answer : {"q", ""}) {
    fake->input = answer;
    fake->errors.clear();
    // A fresh blank record each round keeps the marker of the first answer from satisfying the
    // check for the second.
    table.append();
    // The -1 stays if no RunExit is thrown, which sets that case apart from an exit with status 1.
    int status = -1;
    int line = 0;
    try {
      putTooWide(table, line);
    } catch (const RunExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 1) << "answer '" << answer << "'";
    // Quit leaves the marker in the field too: it is stored although the put never returns
    // normally.
    EXPECT_EQ(table.getText(kWhiteElo), "*****");
    EXPECT_EQ(fake->errors,
              "\r\nError DBFNTX/1021  Data width error: WHITEELO"
              "\r\nCalled from putTooWide(" +
                  std::to_string(line) + ")  ");
  }
}

TEST_F(RecordTableTest, TraversalAndEvalAllInRecordOrder) {
  std::vector<uint32_t> visited;
  table.evalAll([&] { visited.push_back(table.recordNumber()); });
  EXPECT_TRUE(visited.empty());
  EXPECT_TRUE(table.atEnd());

  // The values are out of order on purpose: record order gives the sums 60, 20, 40, while order by
  // value would give 20, 40, 60.
  for (int64_t v : {30, 10, 20}) {
    table.append();
    table.put(kWhiteElo, v);
  }
  table.evalAll([&] {
    visited.push_back(table.recordNumber());
    table.put(kSum, table.getNumber(kWhiteElo) * 2);
  });
  EXPECT_EQ(visited, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(table.atEnd());
  EXPECT_EQ(table.recordNumber(), 4u);

  // Had this put landed on the last record, the final sum would be 7 instead of 40.
  table.put(kSum, int64_t{7});  // at the end: nothing happens
  table.skip();
  EXPECT_TRUE(table.atEnd());
  table.goTop();
  std::vector<int64_t> sums;
  for (; !table.atEnd(); table.skip()) sums.push_back(table.getNumber(kSum));
  EXPECT_EQ(sums, (std::vector<int64_t>{60, 20, 40}));
}

TEST_F(RecordTableTest, CloseReleasesTheRecords) {
  for (int i = 0; i < 3000; ++i) table.append();
  table.close();
  EXPECT_EQ(table.recordCount(), 0u);
  EXPECT_TRUE(table.atEnd());
  // The field list outlives close, so a read still gives blanks of the field's full width.
  EXPECT_EQ(table.getText(kName), kBlankName);
}

// A field that is not there and a record that is not there: puts change
// nothing and raise nothing, reads give nothing; a seek without an order
// finds nothing and moves to the end; go past the last record is the end.
TEST_F(RecordTableTest, FieldsAndRecordsThatAreNotThereChangeNothing) {
  table.append();
  table.put(kName, "Anna");
  table.put(kWhiteElo, int64_t{2100});
  // The bytes are kept in a string of their own, so later puts to the table cannot alter what they
  // are compared with.
  const std::string before(table.recordBytes());
  // -1 is what fieldIndex returns for an unknown name, and 3 is the first index past the last
  // field.
  for (int field : {-1, 3, 99}) {
    table.put(field, "x");
    table.put(field, int64_t{123456});
    table.put(field, 1e300);
    table.put(field, Number::ofInteger(123456));
    table.putOverflowMarker(field);
    EXPECT_EQ(table.getText(field), "") << field;
    EXPECT_EQ(table.displayText(field), "") << field;
    EXPECT_EQ(table.getNumber(field), 0) << field;
  }
  EXPECT_EQ(table.recordBytes(), before);
  table.go(5);
  EXPECT_TRUE(table.atEnd());
  table.putOverflowMarker(kWhiteElo);
  table.go(1);
  EXPECT_EQ(table.recordBytes(), before);
  EXPECT_EQ(table.seekIndex(), nullptr);
  // The table stands on record 1, whose name is "Anna", so ending up at the end shows that the
  // seek moved it and did not compare names.
  table.seek("Anna");
  EXPECT_FALSE(table.found());
  EXPECT_TRUE(table.atEnd());
  EXPECT_EQ(fake->device, "");
}

// A field of a negative width holds nothing, and takes no room from the
// others; a copy longer than a record is cut to it.
TEST_F(RecordTableTest, ANegativeWidthIsNoWidth) {
  RecordTable odd({{"A", FieldType::Character, 2},
                   {"None", FieldType::Numeric, -4},
                   {"B", FieldType::Character, 2}});
  EXPECT_EQ(odd.field(1).width, 0);
  // The widths count as 2, 0 and 2, so a record has four bytes: "abcdef" loses "ef", and the third
  // field starts at offset 2.
  odd.appendCopy("abcdef");
  EXPECT_EQ(odd.recordBytes(), "abcd");
  EXPECT_EQ(odd.getText(0), "ab");
  EXPECT_EQ(odd.getText(1), "");
  EXPECT_EQ(odd.displayText(1), "");
  EXPECT_EQ(odd.getText(2), "cd");
  fake->input = "d";
  // Even 0 needs one digit, so the put prompts. The marker for a width of 0 is empty and leaves
  // the neighbours as they were.
  odd.put(1, int64_t{0});  // nothing fits no room
  EXPECT_EQ(odd.recordBytes(), "abcd");
  EXPECT_NE(fake->device.find("Data width error: NONE"), std::string::npos) << fake->device;
}

// numberFieldValue against put and get of a width-5 N field, on the limits of the
// width and the rounding of reals.
TEST_F(RecordTableTest, NumberFieldValueIsWhatPutAndGetGive) {
  // The expected results are not listed: each value goes both ways and the two must agree. Most
  // values sit in pairs on either side of a limit, such as 99999.4, which fits, and 99999.5, which
  // does not.
  const std::vector<Number> values = {
      Number::ofInteger(0),
      Number::ofInteger(99999),
      Number::ofInteger(100000),
      Number::ofInteger(-9999),
      Number::ofInteger(-10000),
      Number::ofInteger(std::numeric_limits<int64_t>::min()),
      Number::ofInteger(std::numeric_limits<int64_t>::max()),
      Number::ofReal(2650.5),
      Number::ofReal(2650.49),
      Number::ofReal(-0.4),
      Number::ofReal(-0.5),
      Number::ofReal(99999.4),
      Number::ofReal(99999.5),
      Number::ofReal(-9999.4),
      Number::ofReal(-9999.5),
      Number::ofReal(9999.5),
      Number::ofReal(2650.4999999999995),
      Number::ofReal(1e300),
      Number::ofReal(std::nan("")),
  };
  for (const Number& v : values) {
    SCOPED_TRACE(v.isReal ? std::to_string(v.real) : std::to_string(v.integer));
    RecordTable elo({{"WhiteElo", FieldType::Numeric, 5}});
    elo.append();
    fake->input = "d";
    // `device` gathers the prompts of all the rounds, so growth during the put, not mere content,
    // shows that this value failed.
    size_t before = fake->device.size();
    elo.put(0, v);
    bool raised = fake->device.size() != before;
    int64_t value = -1;
    EXPECT_EQ(numberFieldValue(v, 5, value), !raised);
    // After a failure the field holds the marker and reads 0, so the numbers are compared only
    // when the value fits.
    if (!raised) {
      EXPECT_EQ(value, elo.getNumber(0));
    }
  }
}

}  // namespace
}  // namespace kalvoro
