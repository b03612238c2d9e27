// The no-console terminal on the standard handles of this test process,
// swapped for pipes and files for the length of a test.
#include "platform/windows/windows_terminal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "platform/windows/wide_text.h"
#include "support/temp_dir.h"

namespace kalvoro {
namespace {

using testing::TempDir;

// Puts `handle` in place of a standard handle and closes it afterwards.
class StandardHandle {
 public:
  // Must be made before the terminal under test, which fetches its handles once, in its
  // constructor.
  StandardHandle(DWORD which, HANDLE handle)
      : which_(which), saved_(::GetStdHandle(which)), handle_(handle) {
    ::SetStdHandle(which, handle);
  }
  // The saved handle goes back first, so the process's standard handle never names a closed one.
  ~StandardHandle() {
    ::SetStdHandle(which_, saved_);
    ::CloseHandle(handle_);
  }
  // A copy would close the handle twice.
  StandardHandle(const StandardHandle&) = delete;
  StandardHandle& operator=(const StandardHandle&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE handle_;
};

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe makePipe() {
  Pipe p;
  // EXPECT, because gtest's ASSERT macros work only in functions returning void.
  EXPECT_TRUE(::CreatePipe(&p.read, &p.write, nullptr, 0));
  return p;
}

void put(HANDLE h, std::string_view bytes) {
  DWORD n = 0;
  ASSERT_TRUE(::WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr));
  ASSERT_EQ(n, bytes.size());
}

// Makes a single read, which blocks while the pipe is empty and otherwise returns what is there,
// up to `bytes`.
std::string take(HANDLE h, size_t bytes) {
  std::string out(bytes, '\0');
  DWORD n = 0;
  EXPECT_TRUE(::ReadFile(h, out.data(), DWORD(bytes), &n, nullptr));
  out.resize(n);
  return out;
}

TEST(NoConsoleTerminal, KeyboardFromAPipeWaitsReadsAndEnds) {
  Pipe in = makePipe();
  StandardHandle keyboard(STD_INPUT_HANDLE, in.read);
  std::unique_ptr<Terminal> t = openNoConsoleTerminal();
  EXPECT_FALSE(t->hasGrid());
  EXPECT_EQ(t->takeSignal(), 0);
  std::string keys;
  // With a timeout of 0 the empty pipe is looked at once, without sleeping.
  EXPECT_EQ(t->readKeyboard(keys, 0), ReadStatus::Nothing);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t->readKeyboard(keys, 100), ReadStatus::Nothing);
  // The terminal times its wait with GetTickCount64, which is coarser than steady_clock, so the
  // measured wait may fall slightly short of 100 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  put(in.write, "a\r\n");
  EXPECT_EQ(t->readKeyboard(keys, -1), ReadStatus::Data);
  EXPECT_EQ(keys, "a\r\n");
  ::CloseHandle(in.write);
  // With the pipe drained and its writer closed, even an unlimited wait must end at once.
  EXPECT_EQ(t->readKeyboard(keys, -1), ReadStatus::End);
  EXPECT_EQ(t->readKeyboard(keys, 0), ReadStatus::End);
  // readKeyboard appends, so unchanged keys show that neither End added anything.
  EXPECT_EQ(keys, "a\r\n");
}

TEST(NoConsoleTerminal, KeyboardFromAFileReadsAndEnds) {
  TempDir dir;
  dir.write("keys.txt", "qd");
  std::wstring name = wideFromUtf8(dir.file("keys.txt"));
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  StandardHandle keyboard(STD_INPUT_HANDLE, file);
  std::unique_ptr<Terminal> t = openNoConsoleTerminal();
  std::string keys;
  EXPECT_EQ(t->readKeyboard(keys, -1), ReadStatus::Data);
  EXPECT_EQ(keys, "qd");
  // At the end of a file ReadFile succeeds with 0 bytes, which readSome turns into End.
  EXPECT_EQ(t->readKeyboard(keys, 0), ReadStatus::End);
}

TEST(NoConsoleTerminal, OutputAndErrorGoOutByteForByte) {
  Pipe out = makePipe();
  Pipe err = makePipe();
  StandardHandle output(STD_OUTPUT_HANDLE, out.write);
  StandardHandle error(STD_ERROR_HANDLE, err.write);
  std::unique_ptr<Terminal> t = openNoConsoleTerminal();
  // The length is given because the literal holds a NUL: without it the string would stop after 7
  // of the 9 bytes.
  const std::string bytes("\r\nrow\n\x1a\0\xff", 9);
  t->writeDevice(bytes);
  t->writeErrorStream("\nerr\r\n");
  // Asking for 64 bytes, more than were written, lets an added byte such as a translated newline
  // show up.
  EXPECT_EQ(take(out.read, 64), bytes);
  EXPECT_EQ(take(err.read, 64), "\nerr\r\n");
  ::CloseHandle(out.read);
  ::CloseHandle(err.read);
}

}  // namespace
}  // namespace kalvoro
