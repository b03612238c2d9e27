// The tag rules as they are defined, with no shortcut for the usual tag
// line, filling the table of all games: what tests and fuzz targets compare
// applyTagRules and the streaming game table with.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "intake/tag_rules.h"
#include "store/record_table.h"

namespace kalvoro::testing {

// The table of all games ("partite"): White C 25, Black C 25, Result C 10,
// WhiteElo N 5, BlackElo N 5, the fields the tag rules fill, at the
// indices of GameField.
inline std::unique_ptr<RecordTable> createGameTable() {
  return std::make_unique<RecordTable>(std::vector<FieldSpec>{
      {"White", FieldType::Character, 25},
      {"Black", FieldType::Character, 25},
      {"Result", FieldType::Character, 10},
      {"WhiteElo", FieldType::Numeric, 5},
      {"BlackElo", FieldType::Numeric, 5},
  });
}

// The rules as they are defined, with nothing taken as usual: for each rule
// in order whose test text the line holds, the line without the opening
// text and then without the closing text, left to right.
inline void applyRulesAsDefined(RecordTable& games, std::string_view line) {
  struct Rule {
    std::string_view test, opening;
    GameField field;
  };
  const Rule rules[] = {{"[White ", "[White \"", kWhite},
                        {"[Black ", "[Black \"", kBlack},
                        {"[Result ", "[Result \"", kResult},
                        {"[WhiteElo ", "[WhiteElo \"", kWhiteElo},
                        {"[BlackElo ", "[BlackElo \"", kBlackElo}};
  auto without = [](std::string_view text, std::string_view pattern) {
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(pattern, from)) != std::string_view::npos;
         from = at + pattern.size())
      out.append(text.substr(from, at - from));
    return out.append(text.substr(from));
  };
  for (const Rule& rule : rules) {
    if (line.find(rule.test) == std::string_view::npos) continue;
    std::string value = without(without(line, rule.opening), "\"]");
    if (rule.field == kWhite) games.append();
    if (games.atEnd()) continue;
    if (rule.field == kWhiteElo || rule.field == kBlackElo) {
      games.put(rule.field, numberFromText(value));
    } else {
      games.put(rule.field, value);
    }
  }
}

}  // namespace kalvoro::testing
