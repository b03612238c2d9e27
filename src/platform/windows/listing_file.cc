// The Windows listing file: created or truncated for writing while others
// may only read it. A second run that tries the same name while this one has
// it open gets the sharing violation (32) from the system, and its
// CREATE_ALWAYS never reaches the file, so this run's listing is untouched.
#include "platform/listing_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/fault_injection.h"
#include "platform/windows/wide_text.h"

namespace kalvoro {

namespace {

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ListingFile::~ListingFile() { close(); }

int ListingFile::create(const std::string& name) {
  close();
  std::wstring wide = wideFromUtf8(name);
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos) return ERROR_INVALID_NAME;
  if (int err = injectedFault(SystemCall::Create)) return err;
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return int(::GetLastError());
  handle_ = reinterpret_cast<intptr_t>(file);
  return 0;
}

int ListingFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (int err = injectedFault(SystemCall::Write)) return err;
    DWORD put = 0;
    DWORD want = DWORD(std::min<size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handleOf(handle_), bytes.data(), want, &put, nullptr))
      return int(::GetLastError());
    if (put == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(put);
  }
  return 0;
}

int ListingFile::close() {
  if (handle_ == kClosed) return 0;
  // An injected failure closes all the same, as a failed close does.
  int injected = injectedFault(SystemCall::Close);
  int err = ::CloseHandle(handleOf(handle_)) ? injected : int(::GetLastError());
  handle_ = kClosed;
  return err;
}

void removeFile(const std::string& name) {
  if (injectedFault(SystemCall::Remove) != 0) return;
  std::wstring wide = wideFromUtf8(name);
  if (!wide.empty() && wide.find(L'\0') == std::wstring::npos) ::DeleteFileW(wide.c_str());
}

}  // namespace kalvoro
