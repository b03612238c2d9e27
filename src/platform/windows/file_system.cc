// The Windows file test is the system's directory search on the name as
// given, so "*" and "?" match exactly as Windows matches them; the game file
// is opened for reading while others may read and write it, and read in the
// large blocks the line reader asks for.
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/fault_injection.h"
#include "platform/windows/wide_text.h"

namespace kalvoro {

namespace {

constexpr DWORD kRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A NUL would cut the name short at the system's interface; such a name
// names nothing.
bool usableName(const std::wstring& name) {
  return !name.empty() && name.find(L'\0') == std::wstring::npos;
}

// A reserved device name (CON, NUL, COM1 ...) names no directory entry, yet
// the directory search reports one for it, and opening it would read a
// device (a serial port blocks). The system's own full-path rule tells such
// a name: it becomes the bare device path "\\.\NAME".
bool isDeviceName(const std::wstring& name) {
  DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::wstring full(size, L'\0');
  size = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  full.resize(size);
  constexpr std::wstring_view kDevices = L"\\\\.\\";
  return full.starts_with(kDevices) && full.find(L'\\', kDevices.size()) == std::wstring::npos;
}

class HandleByteSource : public ByteSource {
 public:
  explicit HandleByteSource(HANDLE handle) : handle_(handle) {}
  ~HandleByteSource() override { ::CloseHandle(handle_); }
  HandleByteSource(const HandleByteSource&) = delete;
  HandleByteSource& operator=(const HandleByteSource&) = delete;

  long read(char* buf, size_t n) override {
    if (int err = injectedFault(SystemCall::Read)) return -long(err);
    DWORD got = 0;
    DWORD want = DWORD(std::min<size_t>(n, 1u << 30));
    if (!::ReadFile(handle_, buf, want, &got, nullptr)) {
      DWORD err = ::GetLastError();
      return err == ERROR_HANDLE_EOF ? 0 : -long(err);
    }
    return long(got);
  }
  std::optional<uint64_t> size() const override {
    LARGE_INTEGER bytes;
    if (::GetFileType(handle_) != FILE_TYPE_DISK || !::GetFileSizeEx(handle_, &bytes))
      return std::nullopt;
    return uint64_t(bytes.QuadPart);
  }
  // A read at an offset on a handle opened for reads in order: the system
  // makes the reads of several threads one after another, each at its own
  // offset.
  long readAt(uint64_t offset, char* buf, size_t n, uint64_t number) const override {
    if (int err = injectedFault(SystemCall::Read, number)) return -long(err);
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    DWORD want = DWORD(std::min<size_t>(n, 1u << 30));
    if (!::ReadFile(handle_, buf, want, &got, &at)) {
      DWORD err = ::GetLastError();
      return err == ERROR_HANDLE_EOF ? 0 : -long(err);
    }
    return long(got);
  }

 private:
  HANDLE handle_;
};

}  // namespace

bool fileTestPasses(const std::string& name) {
  std::wstring wide = wideFromUtf8(name);
  if (!usableName(wide) || isDeviceName(wide)) return false;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    found = (entry.dwFileAttributes & kRefused) == 0;
  } while (!found && ::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

OpenResult openForReading(const std::string& name) {
  std::wstring wide = wideFromUtf8(name);
  if (!usableName(wide)) return {nullptr, ERROR_INVALID_NAME};
  if (int err = injectedFault(SystemCall::Open)) return {nullptr, err};
  HANDLE file =
      ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, int(::GetLastError())};
  return {std::make_unique<HandleByteSource>(file), 0};
}

}  // namespace kalvoro
