/*
 * Asks the user to pick a choice in a box drawn over the screen, and returns its index or -1.
 * boxPrompt has layoutBox compute the geometry from the message, which breakMessage has split,
 * then saves the covered cells, draws, and lets waitForChoice run the key loop. The same layout
 * serves drawing, saving and the hit test for mouse clicks, so they agree on where a choice sits.
 * Leaving the inner block restores the screen, and only then may a cancel or a signal end the run.
 */
#include "console/prompt_box.h"

#include <algorithm>

#include "console/console.h"
#include "console/failure_prompt.h"

namespace kalvoro {

namespace {

// Division rounding towards minus infinity, as the layout needs.
int floorDiv(int a, int b) {
  // Integer division cuts towards zero, so a quotient with a remainder and unlike signs needs one
  // less: -1 / 2 gives 0, and -1 here.
  int q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Three quarters of cols - 4, rounded down: 57 for 80 columns, 12 for 20. The minimum of 1 also
// keeps usableWidth positive, without which breakLine could cut nothing and loop forever.
int breakWidth(int cols) { return std::max(1, floorDiv(3 * cols - 12, 4)); }
int usableWidth(int cols) { return std::max(breakWidth(cols), cols - 4); }

void breakLine(std::string_view line, int width, int usable, std::vector<std::string>& out) {
  while (int(line.size()) > width) {
    // Looks one character past the width, because a blank there is dropped and leaves a line of
    // exactly `width`: at width 12, "abcdefghijkl mnop" is cut at index 12.
    size_t cut = line.substr(0, size_t(width) + 1).rfind(' ');
    size_t skip = 1;
    if (cut == std::string_view::npos) {
      if (int(line.size()) <= usable) break;  // stays whole
      // The first width + 1 characters hold no blank, so a hit lies beyond them and the first one
      // gives the shortest line. With no hit the cut falls inside a word, and skip = 0 keeps its
      // next character.
      cut = line.substr(0, size_t(usable) + 1).find(' ');
      if (cut == std::string_view::npos) {
        cut = size_t(usable);
        skip = 0;
      }
    }
    out.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut + skip);
  }
  // The remainder goes out even when empty, so ";;" shows as a blank line and an empty message
  // still gives one line.
  out.emplace_back(line);
}

}  // namespace

std::vector<std::string> breakMessage(std::string_view message, int cols) {
  const int width = breakWidth(cols);
  const int usable = usableWidth(cols);
  std::vector<std::string> lines;
  for (;;) {
    size_t semi = message.find(';');
    breakLine(message.substr(0, semi), width, usable, lines);
    if (semi == std::string_view::npos) break;
    message.remove_prefix(semi + 1);
  }
  return lines;
}

BoxLayout layoutBox(std::string_view message, const std::vector<std::string>& choices, int rows,
                    int cols) {
  BoxLayout b;
  b.lines = breakMessage(message, cols);
  const int width = breakWidth(cols);
  const int usable = usableWidth(cols);

  int textWidth = 0;
  for (const std::string& line : b.lines) textWidth = std::max(textWidth, int(line.size()));
  // A lone line gets up to 4 columns of air, not beyond the break width: 45 characters at 80
  // columns make 49, 56 make 57.
  if (b.lines.size() == 1 && textWidth < width) textWidth = std::min(textWidth + 4, width);
  int choicesWidth = 0;
  // The 4 are the blanks on both sides of the text and a gap of two before the next choice. Quit
  // and Default need 8 + 11 = 19.
  for (const std::string& choice : choices) choicesWidth += int(choice.size()) + 4;
  b.choicesWidth = std::min(choicesWidth, usable);
  b.textWidth = std::max(textWidth, b.choicesWidth);

  // The 4 rows are the two borders, the blank row and the choices row. One line on 25 rows gives
  // top 10 and bottom 14.
  b.lineCount = std::min(int(b.lines.size()), rows - 4);
  b.top = floorDiv(rows - b.lineCount - 4, 2);
  b.left = floorDiv(cols - b.textWidth - 4, 2);
  b.bottom = b.top + b.lineCount + 3;
  b.right = b.left + b.textWidth + 3;

  // Lines go on every row above the choices row, the blank row before it too.
  for (size_t i = 0; i < b.lines.size(); ++i) {
    int row = b.top + 1 + int(i);
    if (row >= b.bottom - 1) break;
    std::string text = b.lines[i].substr(0, size_t(b.textWidth));
    // The + 1 puts an odd spare column on the left: 45 characters in a width of 49 start 2 columns
    // in, at 17 when left is 13.
    int col = b.left + 2 + floorDiv(b.textWidth + 1 - int(text.size()), 2);
    b.drawnLines.push_back({row, col, std::move(text)});
  }

  int col = b.left + 3 + floorDiv(b.textWidth - b.choicesWidth, 2);
  for (const std::string& choice : choices) {
    b.choices.push_back({b.bottom - 1, col, choice});
    col += int(choice.size()) + 4;
  }
  return b;
}

int choiceAt(const BoxLayout& layout, int row, int col) {
  for (size_t i = 0; i < layout.choices.size(); ++i) {
    const BoxText& c = layout.choices[i];
    // `col` is the leading blank, so the text covers col + 1 to col + size; clicks on the blanks
    // around it miss.
    if (row == c.row && col > c.col && col <= c.col + int(c.text.size())) return int(i);
  }
  return -1;
}

namespace {

// Code page 437 single-line box characters.
constexpr unsigned char kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217,
                        kHorizontal = 196, kVertical = 179;

// The cells that the box covers (its choices included, as far as the grid
// goes), copied from the grid before drawing; putting them back, together
// with the cursor, mouse reporting off and the cursor shown again, happens on
// every way out.
class SavedScreen {
 public:
  SavedScreen(Console& console, Screen& screen, const BoxLayout& b)
      : console_(console), screen_(screen) {
    const ScreenGrid& grid = screen.grid();
    int right = b.right;
    // Choices may run past the right border; their trailing blank is the last cell drawn and has
    // to be saved too.
    for (const BoxText& c : b.choices) right = std::max(right, c.col + int(c.text.size()) + 1);
    top_ = std::max(b.top, 0);
    bottom_ = std::min(b.bottom, grid.rows() - 1);
    left_ = std::max(b.left, 0);
    right_ = std::min(right, grid.cols() - 1);
    for (int row = top_; row <= bottom_; ++row) {
      for (int col = left_; col <= right_; ++col) cells_.push_back(char(grid.cell(row, col)));
    }
    cursorRow_ = grid.cursorRow();
    cursorCol_ = grid.cursorCol();
  }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

  ~SavedScreen() {
    console_.terminal().setMouseReporting(false);
    const size_t width = size_t(std::max(0, right_ - left_ + 1));
    for (int row = top_; row <= bottom_; ++row) {
      // `width` must match the columns stored by the constructor, as the cells lie row after row
      // without separators. Only characters were saved, so they all return in the plain colours.
      screen_.paint(row, left_, Paint::Plain,
                    std::string_view(cells_).substr(size_t(row - top_) * width, width));
    }
    screen_.showCursorAt(cursorRow_, cursorCol_);
    screen_.flush();
  }

 private:
  Console& console_;
  Screen& screen_;
  int top_ = 0, bottom_ = -1, left_ = 0, right_ = -1;
  std::string cells_;
  int cursorRow_ = 0, cursorCol_ = 0;
};

void drawBox(Screen& screen, const BoxLayout& b) {
  const int inner = b.right - b.left - 1;
  std::string edge;
  for (int i = 0; i < inner; ++i) edge += char(kHorizontal);
  screen.paint(b.top, b.left, Paint::Box, char(kTopLeft) + edge + char(kTopRight));
  std::string middle = char(kVertical) + std::string(size_t(inner), ' ') + char(kVertical);
  for (int row = b.top + 1; row < b.bottom; ++row) screen.paint(row, b.left, Paint::Box, middle);
  screen.paint(b.bottom, b.left, Paint::Box, char(kBottomLeft) + edge + char(kBottomRight));
  // Comes after the middle rows, whose blanks would wipe the text out.
  for (const BoxText& line : b.drawnLines) screen.paint(line.row, line.col, Paint::Box, line.text);
}

void drawChoices(Screen& screen, const BoxLayout& b, size_t current) {
  for (size_t i = 0; i < b.choices.size(); ++i) {
    const BoxText& c = b.choices[i];
    // Repaints all choices, which also takes the highlight off the previous one.
    screen.paint(c.row, c.col, i == current ? Paint::Choice : Paint::Box, " " + c.text + " ");
  }
}

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// How the wait for a key ended.
struct PromptEnd {
  KeyboardEvent event = KeyboardEvent::Key;  // Key: `choice` holds the answer
  int choice = -1;
  int signal = 0;
};

PromptEnd waitForChoice(Console& console, Screen& screen, const BoxLayout& b,
                        const std::vector<std::string>& choices) {
  const size_t count = choices.size();
  size_t current = 0;  // drawn highlighted by boxPrompt
  for (;;) {
    screen.flush();
    KeyboardResult r = console.keyboard().waitKey();
    switch (r.event) {
      case KeyboardEvent::End:
        // Index 0 is returned, so callers must put Quit first.
        return {KeyboardEvent::Key, 0, 0};  // no key can come: Quit
      case KeyboardEvent::Cancel:
      case KeyboardEvent::Terminate:
        return {r.event, -1, r.signal};
      case KeyboardEvent::None:
        continue;
      case KeyboardEvent::Key:
        break;
    }
    const Key& key = r.key;
    size_t next = current;
    switch (key.kind) {
      case KeyKind::Enter:
        return {KeyboardEvent::Key, int(current), 0};
      case KeyKind::Esc:
        return {KeyboardEvent::Key, -1, 0};
      case KeyKind::Right:
      case KeyKind::Tab:
        next = (current + 1) % count;
        break;
      case KeyKind::Left:
      case KeyKind::BackTab:
        // `count` is added before the 1 is taken off because size_t cannot go below 0: from 0 of
        // 3, (0 + 3 - 1) % 3 = 2. The remainder needs a non-empty list, which boxPrompt ensures.
        next = (current + count - 1) % count;
        break;
      case KeyKind::AltC:
        return {KeyboardEvent::Cancel, -1, 0};
      case KeyKind::MouseLeft:
        if (int i = choiceAt(b, key.row, key.col); i >= 0) return {KeyboardEvent::Key, i, 0};
        break;
      case KeyKind::Char:
        if (key.ch == ' ') return {KeyboardEvent::Key, int(current), 0};
        // The first choice with this initial wins, so choices sharing a first letter can be told
        // apart only by arrows, Tab or mouse.
        for (size_t i = 0; i < count; ++i) {
          if (!choices[i].empty() &&
              lower(key.ch) == lower(static_cast<unsigned char>(choices[i][0]))) {
            return {KeyboardEvent::Key, int(i), 0};
          }
        }
        break;
      case KeyKind::Other:
        break;
    }
    if (next != current) {
      current = next;
      drawChoices(screen, b, current);
    }
  }
}

}  // namespace

int boxPrompt(Console& console, std::string_view message, const std::vector<std::string>& choices) {
  Screen* screen = console.channel().screen();
  if (screen == nullptr || choices.empty()) return linePrompt(console, message, choices);
  console.channel().flush();
  const BoxLayout layout =
      layoutBox(message, choices, screen->grid().rows(), screen->grid().cols());

  // Declared outside the block so that the answer outlives `saved`, whose destructor restores the
  // screen.
  PromptEnd end;
  {
    SavedScreen saved(console, *screen, layout);
    screen->hideCursor();
    drawBox(*screen, layout);
    drawChoices(*screen, layout, 0);
    screen->flush();
    console.terminal().setMouseReporting(true);
    end = waitForChoice(console, *screen, layout, choices);
  }
  // The screen is back as it was before the run ends on a cancel key.
  if (end.event == KeyboardEvent::Cancel) cancelRun();
  if (end.event == KeyboardEvent::Terminate) terminateRun(end.signal);
  return end.choice;
}

}  // namespace kalvoro
