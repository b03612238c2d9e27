// The web build's file test and game file: the host holds the file the user
// chose (the page reads it slice by slice from the browser's file object, as
// the reader asks; node reads a file of its own folder). The folder of the
// run is the host's: a name with wildcards is matched against every name in
// it, as on POSIX, hidden names (a leading ".") excluded.
#include "platform/file_system.h"

#include <string>

#include "platform/fault_injection.h"
#include "platform/web/web_host.h"
#include "platform/wildcard_match.h"

namespace kalvoro {

namespace {

class HostByteSource : public ByteSource {
 public:
  explicit HostByteSource(int handle) : handle_(handle) {}
  ~HostByteSource() override { kalvoroHostClose(handle_); }
  HostByteSource(const HostByteSource&) = delete;
  HostByteSource& operator=(const HostByteSource&) = delete;
  long read(char* buf, size_t n) override {
    if (int err = injectedFault(SystemCall::Read)) return -long(err);
    return kalvoroHostRead(handle_, buf, n);
  }

 private:
  int handle_;
};

}  // namespace

bool fileTestPasses(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return false;
  if (name.find_first_of("*?") == std::string::npos)
    return kalvoroHostFileExists(name.c_str()) != 0;
  std::string entry(4096, '\0');
  for (int i = 0;; ++i) {
    int size = kalvoroHostFileName(i, entry.data(), entry.size());
    if (size < 0) return false;
    std::string_view found(entry.data(), size_t(size));
    if (!found.empty() && found[0] != '.' && wildcardMatch(name, found)) return true;
  }
}

OpenResult openForReading(const std::string& name) {
  if (int err = injectedFault(SystemCall::Open)) return {nullptr, err};
  int handle = kalvoroHostOpen(name.c_str());
  if (handle < 0) return {nullptr, -handle};
  return {std::make_unique<HostByteSource>(handle), 0};
}

}  // namespace kalvoro
