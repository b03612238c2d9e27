// launch.exe: a test helper that starts a program as a Windows parent would,
// which a Unix argument list handed to Wine cannot do: with an exact command
// line (Wine quotes and escapes the arguments it joins), and with standard
// input as a Windows pipe (Wine hands a Unix pipe on as a pipe that
// PeekNamedPipe refuses, error 50); this program copies its own standard
// input into that pipe and closes it at the input's end. Standard output and
// error are passed on as they are. Its own arguments are plain hexadecimal
// text, so they pass through any quoting unchanged:
//
//   launch.exe run PROGRAM_HEX COMMAND_LINE_HEX
//       starts PROGRAM with COMMAND_LINE (both UTF-8, as hex) through
//       CreateProcessW, waits for it and returns its exit code;
//   launch.exe attributes FLAGS NAME_HEX
//       sets the file attributes of NAME with SetFileAttributesW; FLAGS holds
//       h (hidden), s (system), r (read-only) or n (normal);
//   launch.exe hold SHARE NAME_HEX PROGRAM_HEX COMMAND_LINE_HEX
//       opens NAME for reading with the share mode SHARE (r, w: others may
//       read, write; "-": nobody), runs the program as "run" does while the
//       file is held, and closes it after.
//
// Exit codes of its own: 120 bad arguments, 121 a system call failed (its
// error number on the standard error stream).
//
// When the environment variable KALVORO_LAUNCH_REPORT names a file, "run"
// and "hold" append to it "started" as they begin and "ran CODE" once the
// program has ended: a test can then tell a program that ran from a
// launcher that Wine never started or never ran through.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool fromHex(const char* hex, std::string& out) {
  size_t n = std::strlen(hex);
  if (n % 2) return false;
  out.clear();
  for (size_t i = 0; i < n; i += 2) {
    int value = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = hex[i + k];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    out += char(value);
  }
  return true;
}

std::wstring wideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

bool wideArgument(const char* hex, std::wstring& out) {
  std::string utf8;
  if (!fromHex(hex, utf8)) return false;
  out = wideFromUtf8(utf8);
  return true;
}

int failed(const char* what) {
  std::fprintf(stderr, "launch: %s failed: %lu\n", what, GetLastError());
  return 121;
}

// Appends `text` to the file KALVORO_LAUNCH_REPORT names, if any.
void report(const char* text) {
  wchar_t name[1024];
  DWORD n = GetEnvironmentVariableW(L"KALVORO_LAUNCH_REPORT", name, 1024);
  if (n == 0 || n >= 1024) return;
  HANDLE file =
      CreateFileW(name, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  WriteFile(file, text, DWORD(std::strlen(text)), &put, nullptr);
  CloseHandle(file);
}

void reportRun(DWORD code) {
  char text[32];
  std::snprintf(text, sizeof text, "ran %lu\n", static_cast<unsigned long>(code));
  report(text);
}

// Copies standard input into the pipe `param`, then closes the pipe.
DWORD WINAPI relayInput(void* param) {
  HANDLE pipe = param;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
    DWORD put = 0;
    if (!WriteFile(pipe, buf, got, &put, nullptr)) break;
  }
  CloseHandle(pipe);
  return 0;
}

int run(const std::wstring& program, std::wstring commandLine) {
  report("started\n");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE childInput = nullptr, inputPipe = nullptr;
  if (!CreatePipe(&childInput, &inputPipe, &inherit, 0)) return failed("CreatePipe");
  SetHandleInformation(inputPipe, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Wine now and then fails a start with ERROR_INTERNAL_ERROR under load
  // (seen once in a suite of some hundred starts); the program has not run
  // then, so the start is tried again a few times before the run fails.
  for (int tries = 1;; ++tries) {
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process)) {
      break;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || tries == 5) return failed("CreateProcessW");
    Sleep(200);
  }
  CloseHandle(childInput);
  CloseHandle(process.hThread);
  // The relay may still wait for input when the child ends; the process's
  // end stops it.
  HANDLE relay = CreateThread(nullptr, 0, relayInput, inputPipe, 0, nullptr);
  if (relay) CloseHandle(relay);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  reportRun(code);
  return int(code);
}

int setAttributes(const char* flags, const std::wstring& name) {
  DWORD attributes = 0;
  for (const char* f = flags; *f; ++f) {
    switch (*f) {
      case 'h':
        attributes |= FILE_ATTRIBUTE_HIDDEN;
        break;
      case 's':
        attributes |= FILE_ATTRIBUTE_SYSTEM;
        break;
      case 'r':
        attributes |= FILE_ATTRIBUTE_READONLY;
        break;
      case 'n':
        attributes |= FILE_ATTRIBUTE_NORMAL;
        break;
      default:
        return 120;
    }
  }
  if (!SetFileAttributesW(name.c_str(), attributes)) return failed("SetFileAttributesW");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::wstring a, b, c;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run" && argc == 4 && wideArgument(argv[2], a) && wideArgument(argv[3], b)) {
    return run(a, b);
  }
  if (mode == "attributes" && argc == 4 && wideArgument(argv[3], a)) {
    return setAttributes(argv[2], a);
  }
  if (mode == "hold" && argc == 6 && wideArgument(argv[3], a) && wideArgument(argv[4], b) &&
      wideArgument(argv[5], c)) {
    DWORD share = 0;
    for (const char* f = argv[2]; *f; ++f) {
      if (*f == 'r') share |= FILE_SHARE_READ;
      if (*f == 'w') share |= FILE_SHARE_WRITE;
    }
    HANDLE held = CreateFileW(a.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return failed("CreateFileW");
    int code = run(b, c);
    CloseHandle(held);
    return code;
  }
  std::fputs("usage: launch run|attributes|hold ... (see launch.cc)\n", stderr);
  return 120;
}
