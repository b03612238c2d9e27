// Fuzz target: put then get of integers and reals into numeric fields of
// widths 1 to 9. The value read back is the number rounded half away from
// zero and the field holds its N text, or the number does not fit: then the
// field holds the overflow marker, reads as 0, and the data-width failure
// was shown (and answered with Default by a fake console).
//
// Input: records of 9 bytes. The first byte picks integer or real (bit 0),
// the width (bits 1 to 4) and how the other 8 bytes make the value (bits 5
// to 7): their raw bits, or a number near the width's limits, or a half.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_table.h"
#include "support/fake_console.h"

namespace {

constexpr size_t kRecord = 9;
constexpr int64_t kPowers[] = {1,      10,      100,      1000,      10000,
                               100000, 1000000, 10000000, 100000000, 1000000000};

// Digits right-aligned, "-" before a negative value, blanks to the left.
std::string expectedText(int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (int(digits.size()) > width) return std::string(size_t(width), '*');
  return std::string(size_t(width) - digits.size(), ' ') + digits;
}

struct Sample {
  bool real;
  int64_t integer;
  double value;
};

Sample sampleFrom(const uint8_t* record, int width) {
  const int mode = record[0] >> 5;
  uint64_t raw;
  std::memcpy(&raw, record + 1, sizeof raw);
  const bool real = record[0] & 1;
  // A value within a few hundred of the largest and smallest that fit.
  const int64_t nearLimit = (raw & 1 ? 1 : -1) * (kPowers[width] - int64_t(raw >> 1) % 600 + 300);
  if (!real) {
    int64_t v = 0;
    if (mode < 2) {
      std::memcpy(&v, &raw, sizeof v);
    } else if (mode < 5) {
      v = nearLimit;
    } else {
      v = int64_t(raw % 2000001) - 1000000;
    }
    return {false, v, 0};
  }
  double d = 0;
  if (mode < 2) {
    std::memcpy(&d, &raw, sizeof d);
  } else if (mode < 4) {
    d = double(nearLimit) + 0.5;  // a half, to be rounded away from zero
  } else if (mode < 6) {
    d = double(nearLimit) + double(raw >> 40) / double(1 << 24);  // some fraction
  } else {
    d = double(int64_t(raw % 2000001) - 1000000) / double(kPowers[raw >> 60 & 7]);
  }
  return {true, 0, d};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr const char* kNames[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
  std::vector<kalvoro::FieldSpec> fields;
  for (int w = 1; w <= 9; ++w) fields.push_back({kNames[w - 1], kalvoro::FieldType::Numeric, w});

  kalvoro::testing::FakeConsole console;
  console.keys() = std::string(size / kRecord + 1, 'd');  // Default for every failure
  kalvoro::RecordTable table(fields);
  table.append();

  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const uint8_t* record = data + at;
    const int width = 1 + (record[0] >> 1 & 15) % 9;
    const int field = width - 1;
    const Sample sample = sampleFrom(record, width);
    const size_t shownBefore = console.shown().size();

    if (sample.real) {
      table.put(field, sample.value);
    } else {
      table.put(field, sample.integer);
    }
    const bool failed = console.shown().size() != shownBefore;
    if (failed && console.shown().find("Data width error", shownBefore) == std::string::npos) {
      std::abort();
    }
    const std::string_view text = table.getText(field);
    const int64_t read = table.getNumber(field);
    const std::string marker(size_t(width), '*');

    // The values the field may hold: the rounding, and for a real within a
    // hair of a half, the next one away from zero as well.
    std::vector<int64_t> candidates;
    bool tooLarge = false;
    if (!sample.real) {
      candidates.push_back(sample.integer);
    } else if (!std::isfinite(sample.value) || std::fabs(sample.value) >= 1e10) {
      tooLarge = true;
    } else {
      double rounded = std::round(sample.value);  // half away from zero
      candidates.push_back(int64_t(rounded));
      double magnitude = std::fabs(sample.value);
      double fraction = magnitude - std::floor(magnitude);
      if (magnitude >= 1 && fraction < 0.5 && 0.5 - fraction <= 1e-14 * magnitude) {
        candidates.push_back(int64_t(rounded) + (sample.value < 0 ? -1 : 1));
      }
    }

    if (text == marker) {
      if (!failed || read != 0) std::abort();
      bool someTooWide = tooLarge;
      for (int64_t c : candidates) someTooWide |= expectedText(c, width) == marker;
      if (!someTooWide) std::abort();
    } else {
      if (failed || tooLarge) std::abort();
      bool matched = false;
      for (int64_t c : candidates) matched |= text == expectedText(c, width) && read == c;
      if (!matched) std::abort();
    }
  }
  return 0;
}
