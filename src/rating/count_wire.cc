/*
 * Flattens a finished count into one string and rebuilds it, copying numbers and failures as they
 * lie in memory. Three uint32_t lengths come first, so the reader can check the rest against them.
 * Reads must keep the order of the writes, since takeBytes consumes the view from its front.
 */
#include "rating/count_wire.h"

#include <cstring>
#include <stdexcept>

namespace kalvoro {

namespace {

template <class T>
void putBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T takeBytes(std::string_view& in) {
  T value;
  if (in.size() < sizeof value) throw std::runtime_error("a count handed over is cut short");
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return value;
}

}  // namespace

std::string countedBytes(const CountedPlayers& counted) {
  std::string out;
  out.reserve(3 * sizeof(uint32_t) + counted.rows.size() +
              counted.failures.size() * sizeof(CountFailure));
  putBytes(out, counted.rowBytes);
  putBytes(out, counted.players);
  putBytes(out, uint32_t(counted.failures.size()));
  out.append(counted.rows);
  for (const CountFailure& failure : counted.failures) putBytes(out, failure);
  return out;
}

CountedPlayers countedFromBytes(std::string_view bytes) {
  CountedPlayers counted;
  counted.rowBytes = takeBytes<uint32_t>(bytes);
  counted.players = takeBytes<uint32_t>(bytes);
  const auto failures = takeBytes<uint32_t>(bytes);
  // Widened before multiplying: 65536 rows of 65536 bytes would wrap to 0 in 32 bits and pass the
  // check below.
  const uint64_t rows = uint64_t(counted.rowBytes) * counted.players;
  if (bytes.size() < rows) throw std::runtime_error("a count handed over is cut short");
  counted.rows.assign(bytes.substr(0, size_t(rows)));
  bytes.remove_prefix(size_t(rows));
  // Checked before the reserve, so a wrong number of failures throws instead of asking for memory.
  if (bytes.size() != uint64_t(failures) * sizeof(CountFailure))
    throw std::runtime_error("a count handed over is cut short");
  counted.failures.reserve(failures);
  for (uint32_t i = 0; i < failures; ++i)
    counted.failures.push_back(takeBytes<CountFailure>(bytes));
  return counted;
}

}  // namespace kalvoro
