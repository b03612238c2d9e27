// The four ranked listing files, each written as the mirror of the console:
// by name ascending, by Elo, by Kalv and by Kalv - Elo descending, ties in
// the order in which players first appeared. One 53-byte line per player.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/threads.h"
#include "store/record_table.h"
#include "store/table_order.h"

namespace kalvoro {

// The number of listings, each a file.
inline constexpr size_t kListingCount = 4;

// The listings' orders, each being made and sorted on a thread of its own,
// in the listings' sequence; one not begun is not valid. Letting them go
// waits for their threads.
struct ListingOrders {
  std::array<Task<std::unique_ptr<TableOrder>>, kListingCount> sorted;
};

// Makes the first listing's order (by name) and starts sorting it: called
// once the players are all counted, so that the sort runs while the
// ratings are computed, which change no name (with one processor, it is
// sorted when its listing is due).
ListingOrders startListings(RecordTable& players);

// Writes the four listings, each in its order: those startListings did not
// begin are each begun while the listing before it is written (with one
// processor, each is made when its listing is due).
void writeListings(RecordTable& players, ListingOrders orders = {});

}  // namespace kalvoro
