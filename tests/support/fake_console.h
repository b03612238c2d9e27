// FakeConsole: installs the program's one console on a FakeTerminal for the
// length of a test and removes it afterwards. Keys for the failure prompt go
// in keys(); what the console showed is in shown().
#pragma once

#include <memory>

#include "console/console.h"
#include "support/fake_terminal.h"

namespace kalvoro::testing {

class FakeConsole {
 public:
  explicit FakeConsole(int rows = 0, int cols = 0) {
    auto terminal = std::make_unique<FakeTerminal>(rows, cols);
    fake_ = terminal.get();
    installConsole(std::move(terminal));
  }
  ~FakeConsole() { uninstallConsole(); }
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  FakeTerminal& terminal() { return *fake_; }
  std::string& keys() { return fake_->input; }
  // Console bytes so far (flushes first).
  const std::string& shown() {
    console().channel().flush();
    return fake_->device;
  }
  const std::string& errors() { return fake_->errors; }

 private:
  FakeTerminal* fake_;
};

}  // namespace kalvoro::testing
