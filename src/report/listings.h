// The four ranked listing files, each written as the mirror of the console:
// by name ascending, by Elo, by Kalv and by Kalv - Elo descending, ties in
// the order in which players first appeared. One 53-byte line per player.
#pragma once

#include "store/record_table.h"

namespace kalvoro {

void writeListings(RecordTable& players);

}  // namespace kalvoro
