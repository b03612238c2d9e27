// The Windows terminal: the console window when the process has one
// (windows_console.h); otherwise the no-console mode of scripts, scheduled
// jobs and CI, where standard output is the console and standard input the
// keyboard. That mode writes and reads the standard handles with WriteFile
// and ReadFile, so the bytes are the same as on Linux: no newline
// translation, no code page conversion. It has no signals.
#include "platform/windows/windows_terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/fault_injection.h"
#include "platform/windows/windows_console.h"

namespace kalvoro {

namespace {

// How long a wait on a pipe sleeps between two looks at it.
constexpr DWORD kPipePollMs = 5;
constexpr DWORD kReadChunk = 4096;

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

class NoConsoleTerminal : public Terminal {
 public:
  NoConsoleTerminal()
      : out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(::GetStdHandle(STD_ERROR_HANDLE)),
        in_(::GetStdHandle(STD_INPUT_HANDLE)),
        inType_(usable(in_) ? ::GetFileType(in_) : FILE_TYPE_UNKNOWN) {}

  bool hasGrid() const override { return false; }
  int rows() const override { return 0; }
  int cols() const override { return 0; }
  bool utf8() const override { return false; }
  // Console and error-stream failures are not reported: there is nowhere to
  // report them.
  void writeDevice(std::string_view bytes) override {
    if (injectedFault(SystemCall::Terminal) == 0) writeToStream(out_, bytes);
  }
  void writeErrorStream(std::string_view bytes) override {
    if (injectedFault(SystemCall::Terminal) == 0) writeToStream(err_, bytes);
  }
  bool errorIsConsole() const override { return false; }
  ReadStatus readKeyboard(std::string& out, int timeoutMs) override;
  int takeSignal() override { return 0; }
  void setMouseReporting(bool) override {}

 private:
  ReadStatus readSome(std::string& out, DWORD bytes);
  ReadStatus readPipe(std::string& out, int timeoutMs);

  HANDLE out_;
  HANDLE err_;
  HANDLE in_;
  DWORD inType_;
};

ReadStatus NoConsoleTerminal::readSome(std::string& out, DWORD bytes) {
  char buf[kReadChunk];
  DWORD got = 0;
  if (!::ReadFile(in_, buf, std::min(bytes, kReadChunk), &got, nullptr) || got == 0)
    return ReadStatus::End;
  out.append(buf, got);
  return ReadStatus::Data;
}

// A pipe is looked at (PeekNamedPipe) until bytes are there, the writer has
// gone or the time is up; reading only what is there never blocks.
ReadStatus NoConsoleTerminal::readPipe(std::string& out, int timeoutMs) {
  ULONGLONG start = ::GetTickCount64();
  for (;;) {
    DWORD available = 0;
    // A failed look means the writer has gone. Bytes it wrote before may
    // still be there (Wine reports a Unix pipe broken as soon as its writer
    // has closed it), and reading a pipe without a writer never blocks.
    if (!::PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr))
      return readSome(out, kReadChunk);
    if (available > 0) return readSome(out, available);
    ULONGLONG waited = ::GetTickCount64() - start;
    if (timeoutMs >= 0 && waited >= ULONGLONG(timeoutMs)) return ReadStatus::Nothing;
    DWORD pause = kPipePollMs;
    if (timeoutMs >= 0) pause = DWORD(std::min<ULONGLONG>(pause, ULONGLONG(timeoutMs) - waited));
    ::Sleep(pause);
  }
}

ReadStatus NoConsoleTerminal::readKeyboard(std::string& out, int timeoutMs) {
  if (!usable(in_) || injectedFault(SystemCall::Keyboard) != 0) return ReadStatus::End;
  switch (inType_) {
    case FILE_TYPE_PIPE:
      return readPipe(out, timeoutMs);
    case FILE_TYPE_CHAR: {
      // A console input handle without the console mode (none of this
      // program's doing) is waited on; a device such as NUL reads at once.
      DWORD mode = 0;
      if (::GetConsoleMode(in_, &mode) &&
          ::WaitForSingleObject(in_, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs)) != WAIT_OBJECT_0)
        return ReadStatus::Nothing;
      return readSome(out, kReadChunk);
    }
    default:  // a file: its bytes are there, or it has ended
      return readSome(out, kReadChunk);
  }
}

}  // namespace

std::unique_ptr<Terminal> openNoConsoleTerminal() { return std::make_unique<NoConsoleTerminal>(); }

std::unique_ptr<Terminal> openConsoleTerminal() {
  // Whatever goes through the C runtime's streams (the out-of-memory message
  // of main) goes out byte for byte, as the terminal's own writes do.
  // A stream without a handle (a process started without them) has no
  // descriptor to set.
  for (FILE* stream : {stdin, stdout, stderr}) {
    if (int fd = ::_fileno(stream); fd >= 0) ::_setmode(fd, _O_BINARY);
  }
  if (injectedFault(SystemCall::Terminal) == 0) {
    if (std::unique_ptr<Terminal> console = openWindowsConsole()) return console;
  }
  return openNoConsoleTerminal();
}

void writeToStream(void* handle, std::string_view bytes) {
  HANDLE h = static_cast<HANDLE>(handle);
  if (!usable(h)) return;
  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD want = DWORD(std::min<size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), want, &put, nullptr) || put == 0) return;
    bytes.remove_prefix(put);
  }
}

}  // namespace kalvoro
