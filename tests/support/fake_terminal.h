// FakeTerminal: a Terminal in memory for tests. It records what the program
// sends to the device and the error stream, and serves keyboard bytes from a
// string; when they are used up the keyboard has ended (or, with
// `inputEnds` false, simply has nothing).
#pragma once

#include <string>

#include "platform/terminal.h"

namespace kalvoro {

class FakeTerminal : public Terminal {
 public:
  // rows or cols 0: no grid (no-terminal mode).
  explicit FakeTerminal(int rows = 0, int cols = 0, bool utf8 = true)
      : rows_(rows), cols_(cols), utf8_(utf8) {}

  bool hasGrid() const override { return rows_ > 0 && cols_ > 0; }
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool utf8() const override { return utf8_; }
  void writeDevice(std::string_view bytes) override { device.append(bytes); }
  void writeErrorStream(std::string_view bytes) override { errors.append(bytes); }
  bool errorIsConsole() const override { return errorOnConsole; }
  ReadStatus readKeyboard(std::string& out, int timeoutMs) override;
  int takeSignal() override;
  void setMouseReporting(bool on) override { mouse = on; }

  std::string device;  // everything sent to the console device
  std::string errors;  // everything sent to the error stream
  std::string input;   // keyboard bytes still to come
  bool inputEnds = true;
  bool errorOnConsole = false;
  bool mouse = false;
  int signal = 0;             // delivered once by takeSignal
  int deliverAfterReads = 0;  // bytes are served only after this many reads

 private:
  int rows_;
  int cols_;
  bool utf8_;
};

}  // namespace kalvoro
