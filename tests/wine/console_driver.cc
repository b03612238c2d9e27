// console_driver: a Windows helper for scripts/check_console_wine.sh. It
// starts a program in its own console and then
// carries out steps that the script drops into a directory as files step1.txt,
// step2.txt, ...; each step's answer goes to done1.txt, done2.txt, ... When
// the program ends, its exit status goes to exit.txt. Steps, one line each:
//   dump           the screen buffer: size, cursor, each row's characters
//                  (UTF-8) and each row's colours (two hex digits a cell)
//   modes          the console's input modes in hex
//   ctrlc          Ctrl+C put into the console's input queue
//   click ROW COL  a left click on a cell put into the input queue
//   break          Ctrl+Break sent to the console's processes (the driver
//                  ignores it)
// With --stdout FILE before STEPDIR the program's standard output goes to
// FILE (its other standard handles stay the console's).
// exit.txt also holds the console's input modes and the cursor's visibility
// before the program started and after it ended.
// Built by the script with mingw-w64:
//   x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -static -municode -o console_driver.exe ...
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string dump() {
  HANDLE out = openConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleScreenBufferInfo(out, &info);
  GetConsoleCursorInfo(out, &cursor);
  const int rows = info.dwSize.Y, cols = info.dwSize.X;
  std::vector<CHAR_INFO> cells(size_t(rows) * size_t(cols));
  SMALL_RECT area{0, 0, SHORT(cols - 1), SHORT(rows - 1)};
  ReadConsoleOutputW(out, cells.data(), info.dwSize, COORD{0, 0}, &area);
  std::ostringstream text;
  text << "size " << rows << ' ' << cols << "\ncursor " << info.dwCursorPosition.Y << ' '
       << info.dwCursorPosition.X << ' ' << (cursor.bVisible ? "visible" : "hidden") << '\n';
  for (int r = 0; r < rows; ++r) {
    std::wstring row;
    for (int c = 0; c < cols; ++c) row += cells[size_t(r * cols + c)].Char.UnicodeChar;
    text << utf8(row) << '\n';
  }
  for (int r = 0; r < rows; ++r) {
    char hex[3];
    for (int c = 0; c < cols; ++c) {
      std::snprintf(hex, sizeof hex, "%02x", cells[size_t(r * cols + c)].Attributes & 0xFF);
      text << hex;
    }
    text << '\n';
  }
  CloseHandle(out);
  return text.str();
}

bool putInput(const std::vector<INPUT_RECORD>& records) {
  HANDLE in = openConsole(L"CONIN$");
  DWORD written = 0;
  bool ok = WriteConsoleInputW(in, records.data(), DWORD(records.size()), &written) &&
            written == records.size();
  CloseHandle(in);
  return ok;
}

INPUT_RECORD key(bool down, WORD vk, WCHAR ch, DWORD control) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = control;
  return r;
}

INPUT_RECORD mouse(int row, int col, DWORD buttons) {
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwMousePosition = COORD{SHORT(col), SHORT(row)};
  r.Event.MouseEvent.dwButtonState = buttons;
  return r;
}

// The console's input modes and whether its cursor shows.
std::string consoleState() {
  HANDLE in = openConsole(L"CONIN$");
  HANDLE out = openConsole(L"CONOUT$");
  DWORD modes = 0;
  GetConsoleMode(in, &modes);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(out, &cursor);
  CloseHandle(in);
  CloseHandle(out);
  char text[64];
  std::snprintf(text, sizeof text, "%04lx %s %lu", static_cast<unsigned long>(modes),
                cursor.bVisible ? "visible" : "hidden", static_cast<unsigned long>(cursor.dwSize));
  return text;
}

std::string step(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "dump") return dump();
  if (word == "modes") {
    HANDLE h = openConsole(L"CONIN$");
    DWORD modes = 0;
    GetConsoleMode(h, &modes);
    CloseHandle(h);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04lx\n", static_cast<unsigned long>(modes));
    return hex;
  }
  if (word == "ctrlc") {
    return putInput({key(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED),
                     key(true, 'C', 3, LEFT_CTRL_PRESSED), key(false, 'C', 3, LEFT_CTRL_PRESSED),
                     key(false, VK_CONTROL, 0, 0)})
               ? "ok\n"
               : "failed\n";
  }
  if (word == "click") {
    int row = 0, col = 0;
    in >> row >> col;
    return putInput({mouse(row, col, FROM_LEFT_1ST_BUTTON_PRESSED), mouse(row, col, 0)})
               ? "ok\n"
               : "failed\n";
  }
  if (word == "break") {
    return GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)
               ? "ok\n"
               : "failed: error " + std::to_string(GetLastError()) + "\n";
  }
  if (word == "breakkey") {  // the key record of Ctrl+Break, which the console turns into the event
    return putInput({key(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED),
                     key(true, VK_CANCEL, 0, LEFT_CTRL_PRESSED),
                     key(false, VK_CANCEL, 0, LEFT_CTRL_PRESSED), key(false, VK_CONTROL, 0, 0)})
               ? "ok\n"
               : "failed\n";
  }
  return "unknown step\n";
}

BOOL WINAPI ignoreControl(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  HANDLE standardOutput = nullptr;
  if (argc > 2 && std::wstring(argv[1]) == L"--stdout") {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    standardOutput =
        CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    first = 3;
  }
  if (argc < first + 2) {
    std::fputs("usage: console_driver [--stdout FILE] STEPDIR PROGRAM [ARGUMENTS]\n", stderr);
    return 2;
  }
  const std::wstring dir = argv[first];
  std::wstring commandLine;
  for (int i = first + 1; i < argc; ++i) {
    if (i > first + 1) commandLine += L' ';
    commandLine += L'"' + std::wstring(argv[i]) + L'"';
  }
  const std::string before = consoleState();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (standardOutput) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = standardOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  // In the driver's process group: a new group would start with Ctrl+C
  // events disabled.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, standardOutput != nullptr, 0,
                      nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start the program: %lu\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  if (standardOutput) CloseHandle(standardOutput);
  // The driver takes no part in Ctrl+Break or Ctrl+C.
  SetConsoleCtrlHandler(nullptr, TRUE);
  SetConsoleCtrlHandler(ignoreControl, TRUE);
  for (int next = 1;;) {
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
    const std::wstring stepName = dir + L"\\step" + std::to_wstring(next) + L".txt";
    std::ifstream stepFile(stepName.c_str());
    std::string line;
    if (!stepFile || !std::getline(stepFile, line)) continue;
    std::string answer = step(line);
    const std::wstring doneName = dir + L"\\done" + std::to_wstring(next) + L".txt";
    const std::wstring partName = doneName + L".part";
    std::ofstream(partName.c_str(), std::ios::binary) << answer;
    MoveFileW(partName.c_str(), doneName.c_str());  // the answer appears whole
    ++next;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  const std::wstring exitName = dir + L"\\exit.txt";
  std::ofstream(exitName.c_str(), std::ios::binary)
      << "status " << status << "\nbefore " << before << "\nafter " << consoleState() << '\n';
  CloseHandle(process.hProcess);
  return 0;
}
