// Placeholder: no-terminal mode only; replaced by the full terminal.
#include "console/posix_terminal.h"

#include <unistd.h>

namespace kalvoro {

namespace {

// Loops because write may take only part of the bytes. An error or a count of 0 ends the loop: the
// rest is dropped and the caller is not told.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

class PipeTerminal : public Terminal {
 public:
  bool hasGrid() const override { return false; }
  int rows() const override { return 0; }
  int cols() const override { return 0; }
  bool utf8() const override { return false; }
  void writeDevice(std::string_view bytes) override { writeAll(1, bytes); }
  void writeErrorStream(std::string_view bytes) override { writeAll(2, bytes); }
  bool errorIsConsole() const override { return false; }
  // Waits in read until input arrives, whatever the second argument says, and appends up to 256
  // bytes to what `out` already holds. End of input and a read error both give End.
  ReadStatus readKeyboard(std::string& out, int) override {
    char buf[256];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) return ReadStatus::End;
    out.append(buf, size_t(n));
    return ReadStatus::Data;
  }
  int takeSignal() override { return 0; }
  void setMouseReporting(bool) override {}
};

}  // namespace

std::unique_ptr<Terminal> openPosixTerminal() { return std::make_unique<PipeTerminal>(); }

}  // namespace kalvoro
