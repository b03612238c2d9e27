// The four ranked listing files, each written as the mirror of the console:
// by name ascending, by Elo, by Kalv and by Kalv - Elo descending, ties in
// the order in which players first appeared. One 53-byte line per player.
#pragma once

#include <memory>

#include "platform/threads.h"
#include "store/record_table.h"
#include "store/table_order.h"

namespace kalvoro {

// The order of the next listing, being made and sorted on a second thread.
// Letting it go waits for that thread.
struct ListingOrders {
  Task<std::unique_ptr<TableOrder>> next;
};

// Makes the first listing's order (by name) and starts sorting it: called
// once the players are all counted, so that the sort runs while the ratings
// are computed, which change no name.
ListingOrders startListings(RecordTable& players);

// Writes the four listings, the first in the order startListings made (or
// makes it first, given none).
void writeListings(RecordTable& players, ListingOrders orders = {});

}  // namespace kalvoro
