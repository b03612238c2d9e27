// The game table and the five tag rules that fill it. Each rule looks for its
// test text ("[White ", "[Black ", "[Result ", "[WhiteElo ", "[BlackElo ")
// anywhere in a line; on a match the value is the whole line with the rule's
// opening text and every closing text removed. The White rule appends the
// record that the other rules of the same game fill.
#pragma once

#include <string>
#include <string_view>

#include "intake/line_scan.h"
#include "store/number_text.h"

namespace kalvoro {

// Field indices of the game table, in its field order.
enum GameField { kWhite = 0, kBlack, kResult, kWhiteElo, kBlackElo };

class GameTable;

// Applies the five rules, in order, to one line, filling the streaming game
// table (game_table.h), whose fields are those of the table of all games.
void applyTagRules(GameTable& games, std::string_view line);

// Every test text begins with "[" and one of a few pairs of letters ("Wh",
// "Bl", "Re"): a line without such a start of a test text is left as it is by
// the rules, and intake need not hand it over.
const LineMarker& tagLineMarker();

// The text without the pattern's occurrences, removed left to right without
// overlap; an occurrence formed by joining the two sides is kept.
std::string removeAll(std::string_view text, std::string_view pattern);

// Leading TAB/LF/CR/blank skipped, one sign, digits with at most one decimal
// point; an integer in 64 bits (beyond that, or with a point, a real); no
// digits give 0.
Number numberFromText(std::string_view text);

}  // namespace kalvoro
