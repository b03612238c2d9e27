/*
 * Keeps records as fixed-width bytes, with a current position that is either a record number or
 * one past the last. Puts write straight into the current record, and an appended record's keys
 * stay out of the orders until the table next moves, appends, prepares or installs an order, seeks
 * or closes, so its fields can be filled first. Traversal follows the active order if there is
 * one, otherwise record numbers. A put does not recompute keys that have already entered an order.
 */
#include "store/record_table.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "console/run_failure.h"
#include "store/ascii_case.h"
#include "store/character_field.h"
#include "store/table_order.h"

namespace kalvoro {

namespace {

size_t recordWidth(const std::vector<FieldSpec>& fields) {
  size_t width = 0;
  for (const FieldSpec& f : fields) width += size_t(std::max(f.width, 0));
  return width;
}

}  // namespace

// The initializers depend on the member declaration order: records_ is sized from fields_, and
// blank_ from records_.
RecordTable::RecordTable(std::vector<FieldSpec> fields)
    : fields_(std::move(fields)), records_(recordWidth(fields_)), blank_(records_.width(), ' ') {
  // The table keeps its own copy of the names.
  names_.reserve(fields_.size());
  int offset = 0;
  // Negative widths become 0 here as in recordWidth, so the offsets agree with the record size:
  // widths 5, -2, 3 give offsets 0, 5, 5 and a record of 8 bytes.
  for (FieldSpec& f : fields_) {
    f.width = std::max(f.width, 0);
    // The reserve above keeps these strings in place; a reallocation could leave the views already
    // stored in f.name dangling.
    names_.emplace_back(f.name);
    f.name = names_.back();
    offsets_.push_back(offset);
    offset += f.width;
  }
}

// Defined here because destroying orders_ needs the complete TableOrder, which the header only
// declares.
RecordTable::~RecordTable() = default;

// With duplicate names the first field wins.
int RecordTable::fieldIndex(std::string_view name) const {
  auto it = std::find_if(fields_.begin(), fields_.end(), [name](const FieldSpec& f) {
    return equalIgnoringAsciiCase(f.name, name);
  });
  return it == fields_.end() ? -1 : int(it - fields_.begin());
}

// pendingRecord_ holds a single number, so the previous appended record must enter the orders
// before this one takes its place. Without orders nothing is left pending, since an order built
// later reads every record.
void RecordTable::append() {
  bringOrdersUpToDate();
  std::memcpy(records_.pushBack(), blank_.data(), blank_.size());
  ++count_;
  current_ = count_;
  found_ = false;
  if (!orders_.empty()) pendingRecord_ = count_;
}

// Shorter input leaves the rest of the record blank; longer input is cut at the record width.
void RecordTable::appendCopy(std::string_view bytes) {
  append();
  std::memcpy(record(current_), bytes.data(), std::min(bytes.size(), blank_.size()));
}

void RecordTable::put(int field, std::string_view text) {
  // The cast turns a negative index, such as the -1 of fieldIndex, into a huge one, so a put to an
  // unknown field does nothing.
  if (!atRecord() || size_t(field) >= fields_.size()) return;
  putCharacterText(std::span<char>(record(current_) + offsets_[size_t(field)],
                                   size_t(fields_[size_t(field)].width)),
                   text);
}

void RecordTable::put(int field, int64_t value) { put(field, Number::ofInteger(value)); }

void RecordTable::put(int field, double value) { put(field, Number::ofReal(value)); }

void RecordTable::put(int field, const Number& value) {
  if (!atRecord() || size_t(field) >= fields_.size()) return;
  if (!putIn(current_, field, value)) overflow(field);
}

// Checks neither the record number nor the field index; both must be in range.
bool RecordTable::putIn(uint32_t number, int field, const Number& value) {
  std::span<char> bytes(record(number) + offsets_[size_t(field)],
                        size_t(fields_[size_t(field)].width));
  return value.isReal ? writeNumberText(value.real, bytes) : writeNumberText(value.integer, bytes);
}

// The marker goes in first, so the field holds it whatever the user answers;
// Default returns here and the run goes on, Quit ends it (RunExit).
void RecordTable::overflow(int field) {
  putOverflowMarker(field);
  RunFailure failure = dataWidthFailure(fields_[size_t(field)].name);
  raiseFailure(failure);
}

std::string_view RecordView::getText(int field) const {
  if (size_t(field) >= table_.fieldCount()) return {};
  return bytes_.substr(table_.fieldOffset(field), size_t(table_.field(field).width));
}

int64_t RecordView::getNumber(int field) const { return readNumberField(getText(field)); }

std::string_view RecordTable::getText(int field) const { return currentView().getText(field); }

int64_t RecordTable::getNumber(int field) const { return currentView().getNumber(field); }

std::string RecordTable::displayText(int field) const {
  std::string scratch;
  return std::string(displayText(field, scratch));
}

std::string_view RecordTable::displayText(int field, std::string& scratch) const {
  return displayText(field, recordBytes(), scratch);
}

// The result points into `bytes` or into `scratch`, so it lasts only as long as whichever holds
// it. A numeric field that isn't in written form is read and written anew: "  012" shows as "
// 12", and blanks or "*****" in width 5 show as "    0".
std::string_view RecordTable::displayText(int field, std::string_view bytes,
                                          std::string& scratch) const {
  if (size_t(field) >= fields_.size()) return {};
  const FieldSpec& f = fields_[size_t(field)];
  const std::string_view text = bytes.substr(fieldOffset(field), size_t(f.width));
  // A field as put wrote an integer displays as it stands.
  if (f.type == FieldType::Numeric && isIntegerFieldText(text)) return text;
  if (f.type == FieldType::Numeric && f.width > 0) {
    scratch.assign(size_t(f.width), ' ');
    if (writeNumberText(readNumberField(text), scratch)) return scratch;
  }
  return text;
}

// Neither updates the orders nor touches found_; callers do both themselves.
void RecordTable::moveTo(uint32_t number) { current_ = number == 0 ? count_ + 1 : number; }

void RecordTable::goTop() {
  bringOrdersUpToDate();
  found_ = false;
  moveTo(active_ ? active_->first() : (count_ > 0 ? 1 : 0));
}

void RecordTable::skip() {
  bringOrdersUpToDate();
  found_ = false;
  // At the end position a skip stays there, though found_ has already been cleared.
  if (!atRecord()) return;
  moveTo(active_ ? active_->next(current_) : (current_ < count_ ? current_ + 1 : 0));
}

bool RecordTable::atEnd() const { return !atRecord(); }

void RecordTable::evalAll(const std::function<void()>& action) {
  // Each skip starts from wherever the action left the table, so an action that moves or appends
  // changes the rest of the walk.
  for (goTop(); !atEnd(); skip()) action();
}

uint32_t RecordTable::recordNumber() const { return current_; }

// Called whenever the table leaves a record: an appended record's keys enter
// the orders with the values it holds now.
void RecordTable::bringOrdersUpToDate() {
  if (pendingRecord_ == 0) return;
  // Built from the pending number, not current_, and before that number is cleared.
  const RecordView pending(*this, recordBytes(pendingRecord_), pendingRecord_);
  pendingRecord_ = 0;
  for (auto& order : orders_) order->add(pending);
}

void RecordTable::createOrder(std::string_view name, KeyFunction key, Direction direction) {
  installOrder(prepareOrder(name, std::move(key), direction));
}

std::unique_ptr<TableOrder> RecordTable::prepareOrder(std::string_view name, KeyFunction key,
                                                      Direction direction) {
  bringOrdersUpToDate();
  // The key of the current record (the blank record at the end) gives the
  // key's kind and width, even for an empty table.
  OrderKey sample;
  key(currentView(), sample);
  return orderOfRecords(name, std::move(key), direction, sample);
}

// Unlike prepareOrder this leaves a pending record pending, but still takes its key, as the loop
// in orderOfRecords covers every record up to count_.
std::unique_ptr<TableOrder> RecordTable::takeOrder(std::string_view name, KeyFunction key,
                                                   Direction direction) const {
  OrderKey sample;
  key(RecordView(*this, blank_, count_ + 1), sample);
  return orderOfRecords(name, std::move(key), direction, sample);
}

std::unique_ptr<TableOrder> RecordTable::orderOfRecords(std::string_view name, KeyFunction key,
                                                        Direction direction,
                                                        const OrderKey& sample) const {
  auto order = std::make_unique<TableOrder>(name, std::move(key), direction, sample);
  order->reserve(count_);
  for (uint32_t number = 1; number <= count_; ++number)
    order->add(RecordView(*this, recordBytes(number), number));
  return order;
}

// The order that stops being the active one gives up its keys, entries and
// hash index: nothing consults it again, and with hundreds of thousands of
// records they are megabytes.
void RecordTable::installOrder(std::unique_ptr<TableOrder> order) {
  // Must precede adding the new order, whose keys already include a pending record; otherwise that
  // record would enter it twice.
  bringOrdersUpToDate();
  if (active_) active_->release();
  auto same = std::find_if(orders_.begin(), orders_.end(),
                           [&](const auto& o) { return sameOrderName(o->name(), order->name()); });
  if (same != orders_.end()) {
    *same = std::move(order);
    // The assignment above destroys the replaced order, which active_ may have pointed to, so
    // active_ is set again at once.
    active_ = same->get();
  } else {
    orders_.push_back(std::move(order));
    active_ = orders_.back().get();
  }
  goTop();
}

// active_ stays set, so the table does not fall back to record-number order.
void RecordTable::releaseOrders() {
  for (auto& order : orders_) order->release();
}

// A miss gives number 0, which clears found_ and moves to the end position: with 3 records,
// current_ becomes 4.
void RecordTable::seek(std::string_view keyText) {
  bringOrdersUpToDate();
  uint32_t number = active_ ? active_->seek(keyText) : 0;
  found_ = number != 0;
  moveTo(number);
}

const KeyIndex* RecordTable::seekIndex() const {
  return active_ ? active_->fullKeyIndex() : nullptr;
}

void RecordTable::go(uint32_t number) {
  bringOrdersUpToDate();
  found_ = false;
  moveTo(number <= count_ ? number : 0);
}

// Fills the whole width whatever the field's type; with no digits in it, the field then reads as
// 0.
void RecordTable::putOverflowMarker(int field) {
  if (!atRecord() || size_t(field) >= fields_.size()) return;
  std::memset(record(current_) + offsets_[size_t(field)], '*',
              size_t(fields_[size_t(field)].width));
}

size_t RecordTable::orderCount() const { return orders_.size(); }

void RecordTable::close() {
  // Reads the pending record's bytes, so it has to run before records_ is cleared, and it leaves
  // no number pending for a record that is gone.
  bringOrdersUpToDate();
  active_ = nullptr;
  orders_.clear();
  orders_.shrink_to_fit();
  records_.clear();
  count_ = 0;
  // With count_ at 0, position 1 is the end position.
  current_ = 1;
  found_ = false;
}

}  // namespace kalvoro
