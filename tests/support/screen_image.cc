/*
 * Interprets a byte stream as a terminal would and keeps the resulting grid of glyphs and colours.
 * feed sorts the bytes into escape sequences, UTF-8 characters, control bytes and plain text, and
 * passes each finished unit to csi, control or print. Unfinished units stay in members, so a
 * sequence may be split between calls. The cursor stays inside the grid; a full row is marked by
 * wrapPending_ instead of a column past the end.
 */
#include "support/screen_image.h"

#include <algorithm>
#include <charconv>

namespace kalvoro::testing {

namespace {

// Gives at least one value, with 0 for a missing one: "?25" gives 25, "5;;7" gives 5, 0, 7, and an
// empty text gives 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> values;
  if (!params.empty() && params.front() == '?') params.remove_prefix(1);
  while (true) {
    int v = 0;
    auto [end, ec] = std::from_chars(params.data(), params.data() + params.size(), v);
    values.push_back(ec == std::errc() ? v : 0);
    size_t used = size_t(end - params.data());
    params.remove_prefix(used);
    if (params.empty()) break;
    // Also drops a character that is no digit, so the loop moves on even when from_chars consumed
    // nothing.
    params.remove_prefix(1);  // ';'
  }
  return values;
}

// Zero and missing both mean the fallback, so "H" without parameters goes to row 1, column 1,
// which is cell 0, 0.
int arg(const std::vector<int>& v, size_t i, int fallback) {
  return i < v.size() && v[i] > 0 ? v[i] : fallback;
}

}  // namespace

ScreenImage::ScreenImage(int rows, int cols)
    : rows_(rows),
      cols_(cols),
      cells_(size_t(rows), std::vector<std::string>(size_t(cols), " ")),
      colours_(size_t(rows), std::string(size_t(cols), 'd')) {}

std::string ScreenImage::colours(int r) const { return colours_[size_t(r)]; }

std::string ScreenImage::row(int r) const {
  std::string out;
  for (const std::string& cell : cells_[size_t(r)]) out += cell;
  return out;
}

std::string ScreenImage::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row(r) + "\n";
  return out;
}

// Clears from `from` up to but not including `to`, clipped to the row's width; `row` itself must
// be valid. Erased cells take the current colour, not the default.
void ScreenImage::eraseCells(int row, int from, int to) {
  for (int c = std::max(from, 0); c < std::min(to, cols_); ++c) {
    cells_[size_t(row)][size_t(c)] = " ";
    colours_[size_t(row)][size_t(c)] = colour_;
  }
}

// The column stays as it is; print resets it itself when it wraps. On the last row the top row is
// dropped and a blank one added, so the grid keeps its height.
void ScreenImage::lineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(size_t(cols_), " ");
  colours_.erase(colours_.begin());
  colours_.emplace_back(size_t(cols_), colour_);
}

void ScreenImage::print(std::string glyph) {
  // The wrap happens only when another glyph arrives: on 80 columns the 80th glyph leaves the
  // cursor at column 79, and the 81st goes to the start of the next row. Text that exactly fills
  // the last row thus does not scroll.
  if (wrapPending_) {
    wrapPending_ = false;
    col_ = 0;
    lineFeed();
  }
  cells_[size_t(row_)][size_t(col_)] = std::move(glyph);
  colours_[size_t(row_)][size_t(col_)] = colour_;
  if (col_ + 1 < cols_) {
    ++col_;
  } else {
    wrapPending_ = true;
  }
}

void ScreenImage::control(unsigned char c) {
  switch (c) {
    case 7:
      ++bells_;
      break;
    case 8:
      if (col_ > 0) --col_;
      wrapPending_ = false;
      break;
    case 9:
      // Goes to the next multiple of 8: column 3 to 8, column 8 to 16, and on 80 columns 78 to 79,
      // the last one.
      col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
      wrapPending_ = false;
      break;
    case 10:
    case 11:
    case 12:
      lineFeed();
      break;
    case 13:
      col_ = 0;
      wrapPending_ = false;
      break;
    default:
      break;
  }
}

void ScreenImage::csi(std::string_view params, char final) {
  std::vector<int> v = numbers(params);
  bool privateMode = !params.empty() && params.front() == '?';
  // A colour change between two glyphs must not cancel a wrap that is due; the other sequences do
  // cancel it.
  if (final != 'm') wrapPending_ = false;
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(arg(v, 0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(arg(v, 1, 1) - 1, 0, cols_ - 1);
      break;
    case 'A':
      row_ = std::max(0, row_ - arg(v, 0, 1));
      break;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + arg(v, 0, 1));
      break;
    case 'C':
      col_ = std::min(cols_ - 1, col_ + arg(v, 0, 1));
      break;
    case 'D':
      col_ = std::max(0, col_ - arg(v, 0, 1));
      break;
    case 'G':
      col_ = std::clamp(arg(v, 0, 1) - 1, 0, cols_ - 1);
      break;
    case 'X':
      eraseCells(row_, col_, col_ + arg(v, 0, 1));
      break;
    case 'K': {
      int mode = v.empty() ? 0 : v[0];
      // Mode 0 erases from the cursor to the end, 1 from the start through the cursor, 2 the whole
      // row.
      eraseCells(row_, mode == 0 ? col_ : 0, mode == 1 ? col_ + 1 : cols_);
      break;
    }
    case 'J': {
      int mode = v.empty() ? 0 : v[0];
      if (mode == 2 || mode == 3) {
        for (int r = 0; r < rows_; ++r) eraseCells(r, 0, cols_);
      } else if (mode == 0) {
        eraseCells(row_, col_, cols_);
        for (int r = row_ + 1; r < rows_; ++r) eraseCells(r, 0, cols_);
      } else {
        for (int r = 0; r < row_; ++r) eraseCells(r, 0, cols_);
        eraseCells(row_, 0, col_ + 1);
      }
      break;
    }
    case 'm':
      // Each sequence replaces the last one instead of adding to it, and the colour is matched on
      // the exact text: "0;37;40" gives '0', but "37;40" gives '?'.
      lastSgr_ = (params == "0" || params.empty()) ? "" : std::string(params);
      colour_ = lastSgr_.empty()          ? 'd'
                : lastSgr_ == "0;37;40"   ? '0'
                : lastSgr_ == "0;1;37;41" ? '1'
                : lastSgr_ == "0;1;37;44" ? '2'
                                          : '?';
      break;
    case 'h':
    case 'l':
      if (privateMode) {
        for (int mode : v) {
          if (mode == 25) cursorVisible_ = final == 'h';
          if (mode == 1000) mouseReporting_ = final == 'h';
        }
      }
      break;
    default:
      break;
  }
}

void ScreenImage::feed(std::string_view bytes) {
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!sequence_.empty()) {
      sequence_ += ch;
      if (sequence_.size() == 2 && ch != '[') {
        // '[' falls in the range of final bytes too, so the test below waits for a third byte.
        sequence_.clear();  // a two-byte escape: nothing this image shows
      } else if (sequence_.size() > 2 && c >= 0x40 && c <= 0x7E) {
        // Cuts off the escape, the '[' and the final byte: "\x1b[2J" has 4 bytes, leaving "2" as
        // parameters and 'J' as final.
        csi(std::string_view(sequence_).substr(2, sequence_.size() - 3), ch);
        sequence_.clear();
      }
      continue;
    }
    if (utf8Left_ > 0) {
      utf8_ += ch;
      if (--utf8Left_ == 0) print(std::move(utf8_)), utf8_.clear();
      continue;
    }
    if (c == 27) {
      sequence_ = "\x1b";
    } else if (c < 32 || c == 127) {
      control(c);
    } else if (c >= 0xC0) {
      utf8_ = std::string(1, ch);
      // The lead byte tells how many bytes follow: 0xC3 one, 0xE2 two, 0xF0 three. The character
      // is printed as one cell when the last arrives.
      utf8Left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    } else {
      print(std::string(1, ch));
    }
  }
}

}  // namespace kalvoro::testing
