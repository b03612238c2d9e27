/*
 * Gathers the bytes of a listing in memory and writes them to the file once 64 KiB are held, or on
 * flush or close.
 */
#include "console/mirror_file.h"

namespace kalvoro {

namespace {

constexpr size_t kFlushSize = 1 << 16;
constexpr char kEndMark = 0x1A;

}  // namespace

MirrorFile::~MirrorFile() { close(); }

int MirrorFile::create(const std::string& name) {
  if (int err = file_.create(name)) return err;
  name_ = name;
  buffer_.clear();
  return 0;
}

int MirrorFile::append(std::string_view bytes) {
  if (!file_.isOpen()) return 0;
  buffer_.append(bytes);
  return buffer_.size() >= kFlushSize ? flush() : 0;
}

// Uses the same limit as append: with 65000 bytes held, 535 more only wait, while 536 cause a
// write.
bool MirrorFile::buffersWhole(size_t size) const { return buffer_.size() + size < kFlushSize; }

int MirrorFile::flush() {
  if (!file_.isOpen()) return 0;
  int err = file_.write(buffer_);
  // Emptied even after a failed write, so those bytes are not tried again.
  buffer_.clear();
  return err;
}

int MirrorFile::close() {
  if (!file_.isOpen()) return 0;
  buffer_.push_back(kEndMark);
  int err = flush();
  if (int closeErr = file_.close(); err == 0) err = closeErr;
  return err;
}

void MirrorFile::discard() {
  buffer_.clear();
  file_.close();
  if (!name_.empty()) removeFile(name_);
}

}  // namespace kalvoro
