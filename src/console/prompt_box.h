// The box form of the failure prompt. Its geometry is a pure function of the
// message, the choices and the grid size: where the box goes, which message
// lines it shows and where, and where each choice sits. boxPrompt
// (failure_prompt.h) draws what layoutBox gives over the terminal, waits for a
// key or a mouse click, and puts the screen back as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvoro {

// One piece of text at a grid position (rows and columns from 0).
struct BoxText {
  int row = 0;
  int col = 0;
  std::string text;
};

// Everything the box shows. Rows and columns are grid cells from 0; the
// border runs along top, bottom, left and right. A choice's `col` is where its
// leading blank goes: it is drawn as a blank, its text and a blank, so its
// text starts one column further. On a grid narrower than the choices they
// may run past the right border and off the grid; drawing clips them.
struct BoxLayout {
  std::vector<std::string> lines;  // the message split at ";" and broken to width
  int lineCount = 0;               // lines the box is sized for (cut to rows - 4)
  int textWidth = 0;               // the inside width, without the two margins
  int choicesWidth = 0;            // each choice's length + 4, summed, at most cols - 4
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  std::vector<BoxText> drawnLines;  // the lines that fit, cut to textWidth, centred
  std::vector<BoxText> choices;     // on the row above the bottom border
};

// The message split at each ";" into lines, and every line longer than the
// break width (3/4 of the usable width) broken: at the last blank within the
// break width, else (when longer than cols - 4) at the first blank within
// cols - 4, else after cols - 4 characters; a blank broken at is dropped.
// A line no longer than cols - 4 without such a blank stays whole.
std::vector<std::string> breakMessage(std::string_view message, int cols);

// The box for a grid of rows x cols (both larger than 4). `choices` is not
// empty.
BoxLayout layoutBox(std::string_view message, const std::vector<std::string>& choices, int rows,
                    int cols);

// The index of the choice whose text covers the cell (row, col), or -1.
int choiceAt(const BoxLayout& layout, int row, int col);

}  // namespace kalvoro
