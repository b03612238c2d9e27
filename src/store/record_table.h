// RecordTable: an in-memory table of records made of named fixed-width
// fields, character (C) or numeric (N). Records are numbered from 1 in append
// order and stored as fixed-width bytes, so a record is reached by its number
// in constant time and costs little more than the sum of its field widths.
// The table has a current position (a record or the end position) and any
// number of orders (TableOrder), the latest created being the active one that
// goTop, skip and evalAll follow; seek and found search it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/fixed_blocks.h"
#include "store/number_text.h"

namespace kalvoro {

enum class FieldType : char { Character = 'C', Numeric = 'N' };

struct FieldSpec {
  std::string_view name;  // as the system spells it; looked up without regard to case
  FieldType type;
  int width;
  int decimals = 0;
};

// The key an order's key function computes for a record: a text
// (character key) or a number (numeric key).
struct OrderKey {
  bool numeric = false;
  int64_t number = 0;
  std::string text;
};

class RecordTable;

// One record's fields as a key function reads them: its bytes, not the
// table's current record, so that orders may take their keys on several
// threads at once while the table's records do not change. The blank
// record at the end position is a record of its own, numbered
// recordCount() + 1.
class RecordView {
 public:
  RecordView(const RecordTable& table, std::string_view bytes, uint32_t number)
      : table_(table), bytes_(bytes), number_(number) {}
  // A C field's bytes (width of them); an N field's value (0 when blank or
  // overflowed).
  std::string_view getText(int field) const;
  int64_t getNumber(int field) const;
  uint32_t recordNumber() const { return number_; }

 private:
  const RecordTable& table_;
  std::string_view bytes_;
  uint32_t number_;
};

using KeyFunction = std::function<void(const RecordView&, OrderKey&)>;

enum class Direction { Ascending, Descending };

class TableOrder;
class KeyIndex;

class RecordTable {
 public:
  explicit RecordTable(std::vector<FieldSpec> fields);  // create
  ~RecordTable();
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;

  // The index of a field by name, without regard to case; -1 if none.
  int fieldIndex(std::string_view name) const;
  const FieldSpec& field(int index) const { return fields_[index]; }
  size_t fieldCount() const { return fields_.size(); }

  // Adds a blank record and makes it current.
  void append();
  // Adds a record holding these bytes, the recordBytes() of a record of a
  // table with the same fields, and makes it current.
  void appendCopy(std::string_view bytes);
  // Store into a field of the current record; nothing at the end position.
  // A number that does not fit leaves the overflow marker and raises the
  // data-width failure.
  void put(int field, std::string_view text);
  void put(int field, int64_t value);
  void put(int field, double value);
  void put(int field, const Number& value);
  // put's number stored into a field of record `number` (1 to
  // recordCount()), not the current record: false, raising nothing, when it
  // does not fit (the field's bytes are then to be put again). For writers
  // on several threads at once, each into records of its own, while the
  // table is not changed otherwise.
  bool putIn(uint32_t number, int field, const Number& value);
  // A C field's bytes (width of them; blanks at the end position).
  std::string_view getText(int field) const;
  // The current record's bytes, each field at its fieldOffset (blanks at
  // the end position): for reading many fields of a record at once.
  std::string_view recordBytes() const {
    return {atRecord() ? record(current_) : blank_.data(), blank_.size()};
  }
  size_t fieldOffset(int field) const { return size_t(offsets_[size_t(field)]); }
  // Record `number`'s bytes (1 to recordCount()) without making it current:
  // for readers on several threads at once while the table is not changed.
  std::string_view recordBytes(uint32_t number) const { return {record(number), blank_.size()}; }
  // An N field's value (0 at the end position, when blank or overflowed).
  int64_t getNumber(int field) const;
  // The display text: a C field's bytes, an N field's value right-aligned.
  std::string displayText(int field) const;
  // The same bytes without an allocation: an N field's text is made in
  // `scratch`, which the caller may keep from call to call.
  std::string_view displayText(int field, std::string& scratch) const;
  // The display text of a field of `bytes`, a record's bytes as
  // recordBytes gives them, current or not.
  std::string_view displayText(int field, std::string_view bytes, std::string& scratch) const;

  void goTop();
  void skip();
  bool atEnd() const;
  // goTop, then the action on every record in the active order.
  void evalAll(const std::function<void()>& action);

  // The current record's number; recordCount() + 1 at the end position.
  uint32_t recordNumber() const;
  uint32_t recordCount() const { return count_; }

  // Orders (see table_order.h for the rules).
  void createOrder(std::string_view name, KeyFunction key, Direction direction);
  // createOrder in two steps: prepareOrder takes the keys of the records as
  // they are now; installOrder makes the order the active one (in place of
  // one of the same name). In between, sorting the order (TableOrder::sort)
  // reads nothing of the table, so it may run on another thread while the
  // table is used; until the order is installed, the table must gain no
  // record and keep the fields the key is computed from.
  std::unique_ptr<TableOrder> prepareOrder(std::string_view name, KeyFunction key,
                                           Direction direction);
  void installOrder(std::unique_ptr<TableOrder> order);
  // prepareOrder's keys taken of the records as they are now, reading
  // nothing but their bytes (the blank record's key gives the kind and
  // width): several orders may take theirs at once, on threads of their
  // own, while the table is used for anything that changes none of the
  // bytes the keys are made of and adds no record.
  std::unique_ptr<TableOrder> takeOrder(std::string_view name, KeyFunction key,
                                        Direction direction) const;
  // Lets every order give up its keys, entries and hash index, keeping only
  // its name (TableOrder::release): for a caller done with seeking and
  // traversing until it installs another order, with the memory for it.
  // Meanwhile a seek finds nothing.
  void releaseOrders();
  void seek(std::string_view keyText);
  bool found() const { return found_; }
  size_t orderCount() const;

  // The active order's hash index of full keys (TableOrder::fullKeyIndex),
  // or null: for a caller that looks many keys up ahead of their turn. It
  // holds the records whose keys have entered the order; seek brings a
  // record appended since into it.
  const KeyIndex* seekIndex() const;

  // Makes record `number` current (the end position when there is none).
  void go(uint32_t number);
  // Leaves the overflow marker in an N field of the current record, as a
  // put of a number that does not fit does, but raises nothing: for a
  // caller that keeps a field's value elsewhere and writes it back.
  void putOverflowMarker(int field);

  // Ends the table's use and releases its storage (close and drop).
  void close();

 private:
  char* record(uint32_t number) { return records_.at(number - 1); }
  const char* record(uint32_t number) const { return records_.at(number - 1); }
  bool atRecord() const { return current_ <= count_; }
  RecordView currentView() const { return {*this, recordBytes(), current_}; }
  // An order of the records' keys, its kind and width those of `sample`.
  std::unique_ptr<TableOrder> orderOfRecords(std::string_view name, KeyFunction key,
                                             Direction direction, const OrderKey& sample) const;
  void bringOrdersUpToDate();
  void moveTo(uint32_t number);  // 0 means the end position
  void overflow(int field);

  std::vector<FieldSpec> fields_;  // names point into names_
  std::vector<std::string> names_;
  std::vector<int> offsets_;
  uint32_t count_ = 0;
  uint32_t current_ = 1;                             // count_ + 1 is the end position
  FixedBlocks records_;                              // record n at index n - 1
  std::string blank_;                                // the blank record, read at the end position
  std::vector<std::unique_ptr<TableOrder>> orders_;  // in order of creation
  TableOrder* active_ = nullptr;
  uint32_t pendingRecord_ = 0;  // appended, keys not yet in the orders
  bool found_ = false;
};

}  // namespace kalvoro
