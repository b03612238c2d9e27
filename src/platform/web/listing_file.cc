// The web build's listing files: the host keeps them in the run's folder,
// in memory until the run has ended (the page then offers them for download)
// or written into the folder the user picked; node writes them into its
// current directory.
#include "platform/listing_file.h"

#include "platform/fault_injection.h"
#include "platform/web/web_host.h"

namespace kalvoro {

ListingFile::~ListingFile() { close(); }

int ListingFile::create(const std::string& name) {
  close();
  if (int err = injectedFault(SystemCall::Create)) return err;
  int handle = kalvoroHostCreate(name.c_str());
  if (handle < 0) return -handle;
  handle_ = handle;
  return 0;
}

int ListingFile::write(std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (int err = injectedFault(SystemCall::Write)) return err;
  return kalvoroHostWrite(int(handle_), bytes.data(), bytes.size());
}

int ListingFile::close() {
  if (handle_ == kClosed) return 0;
  int injected = injectedFault(SystemCall::Close);
  int err = kalvoroHostCloseListing(int(handle_));
  handle_ = kClosed;
  return err != 0 ? err : injected;
}

void removeFile(const std::string& name) {
  if (injectedFault(SystemCall::Remove) != 0) return;
  kalvoroHostRemove(name.c_str());
}

}  // namespace kalvoro
