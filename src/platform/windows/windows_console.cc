#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/windows/windows_keys.h"
#include "platform/windows/windows_screen.h"
#include "platform/windows/windows_terminal.h"

namespace kalvoro {

namespace {

// The key translation names the console's values itself, so it builds and is
// tested anywhere; here they meet the system's own.
static_assert(console_input::kVkTab == VK_TAB && console_input::kVkMenu == VK_MENU &&
              console_input::kVkEscape == VK_ESCAPE && console_input::kVkLeft == VK_LEFT &&
              console_input::kVkUp == VK_UP && console_input::kVkRight == VK_RIGHT &&
              console_input::kVkDown == VK_DOWN && console_input::kVkC == 'C');
static_assert(console_input::kRightAlt == RIGHT_ALT_PRESSED &&
              console_input::kLeftAlt == LEFT_ALT_PRESSED &&
              console_input::kRightCtrl == RIGHT_CTRL_PRESSED &&
              console_input::kLeftCtrl == LEFT_CTRL_PRESSED &&
              console_input::kShift == SHIFT_PRESSED);
static_assert(console_input::kLeftButton == FROM_LEFT_1ST_BUTTON_PRESSED &&
              console_input::kMouseMoved == MOUSE_MOVED &&
              console_input::kDoubleClick == DOUBLE_CLICK &&
              console_input::kMouseWheeled == MOUSE_WHEELED &&
              console_input::kMouseHWheeled == MOUSE_HWHEELED);

// The numbers a closed window, logoff or shutdown and a Ctrl+C event sent by
// another program are reported as: the run ends in order, as on a
// termination or an interrupt signal.
constexpr int kTerminationSignal = 15;
constexpr int kInterruptSignal = 2;
// How long the control handler waits for the run to end in order before it
// lets the system end the process.
constexpr DWORD kOrderlyEndWaitMs = 20000;
constexpr DWORD kInputRecordsPerRead = 128;

// Input modes of the run: keys one by one, no echo, Ctrl+C an ordinary key
// (processed input off), no mouse, no escape sequences for keys.
constexpr DWORD kInputModesOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                 ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT |
                                 ENABLE_VIRTUAL_TERMINAL_INPUT;

// What the console's control handler may reach. The system runs the handler
// on a thread of its own, which can only see static storage, so this is the
// one place where the console's state outlives a call; it is filled in before
// the handler is installed and cleared when it is removed.
struct HandlerState {
  std::atomic<int> terminateSignal{0};     // a termination not yet taken
  std::atomic<bool> breakPending{false};   // Ctrl+Break not yet taken
  std::atomic<HANDLE> wakeEvent{nullptr};  // wakes a wait for a key
  // Set once the run has ended in order (the console given back); null when
  // no console is open.
  std::atomic<HANDLE> doneEvent{nullptr};
  std::atomic<int> handlersInside{0};  // handlers running now
};

constinit HandlerState gHandler;

void wake() {
  if (HANDLE event = gHandler.wakeEvent.load()) ::SetEvent(event);
}

BOOL WINAPI onControl(DWORD type) {
  // Counted while inside, so that the console's events are not closed under
  // a handler that still uses them.
  gHandler.handlersInside.fetch_add(1);
  BOOL handled = TRUE;
  switch (type) {
    case CTRL_C_EVENT:
      // Typed, Ctrl+C is an ordinary key (processed input is off), so this
      // comes from another program: a request to stop, which ends the run
      // in order as an interrupt signal does on Linux.
      gHandler.terminateSignal.store(kInterruptSignal);
      wake();
      break;
    case CTRL_BREAK_EVENT:
      gHandler.breakPending.store(true);
      wake();
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: first the run ends in order (an
      // open listing closed with its end mark, the console given back).
      if (HANDLE done = gHandler.doneEvent.load()) {
        gHandler.terminateSignal.store(kTerminationSignal);
        wake();
        ::WaitForSingleObject(done, kOrderlyEndWaitMs);
      } else {
        handled = FALSE;
      }
      break;
    default:
      handled = FALSE;
  }
  gHandler.handlersInside.fetch_sub(1);
  return handled;
}

// A kernel handle closed when it goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~OwnedHandle() {
    if (h_) ::CloseHandle(h_);
  }
  OwnedHandle(OwnedHandle&& other) noexcept : h_(other.h_) { other.h_ = nullptr; }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle& operator=(OwnedHandle&&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool isConsoleHandle(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR &&
         ::GetConsoleMode(h, &mode);
}

class WindowsConsole : public Terminal {
 public:
  WindowsConsole(OwnedHandle input, OwnedHandle output, DWORD inputModes,
                 const CONSOLE_SCREEN_BUFFER_INFO& info);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  bool hasGrid() const override { return true; }
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  bool utf8() const override { return true; }  // the console shows any character
  void writeDevice(std::string_view bytes) override;
  void writeErrorStream(std::string_view bytes) override {
    writeToStream(::GetStdHandle(STD_ERROR_HANDLE), bytes);
  }
  bool errorIsConsole() const override { return errorIsConsole_; }
  ReadStatus readKeyboard(std::string& out, int timeoutMs) override;
  int takeSignal() override;
  void setMouseReporting(bool on) override;
  std::unique_ptr<Screen> openScreen() override {
    return std::make_unique<WindowsScreen>(output_.get(), rows_, cols_);
  }

 private:
  bool signalPending() const {
    return gHandler.terminateSignal.load() != 0 || gHandler.breakPending.load();
  }
  void setInputModes(bool mouse);

  OwnedHandle input_;
  OwnedHandle output_;
  OwnedHandle wakeEvent_;
  OwnedHandle doneEvent_;
  DWORD savedInputModes_;
  CONSOLE_CURSOR_INFO savedCursor_{25, TRUE};
  int rows_;
  int cols_;
  bool errorIsConsole_;
  bool leftDown_ = false;  // the left mouse button, between two records
  std::vector<INPUT_RECORD> records_;
};

WindowsConsole::WindowsConsole(OwnedHandle input, OwnedHandle output, DWORD inputModes,
                               const CONSOLE_SCREEN_BUFFER_INFO& info)
    : input_(std::move(input)),
      output_(std::move(output)),
      wakeEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      doneEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      savedInputModes_(inputModes),
      rows_(info.dwSize.Y),
      cols_(info.dwSize.X),
      errorIsConsole_(isConsoleHandle(::GetStdHandle(STD_ERROR_HANDLE))),
      records_(kInputRecordsPerRead) {
  ::GetConsoleCursorInfo(output_.get(), &savedCursor_);
  gHandler.terminateSignal.store(0);
  gHandler.breakPending.store(false);
  gHandler.wakeEvent.store(wakeEvent_.get());
  gHandler.doneEvent.store(doneEvent_.get());
  ::SetConsoleCtrlHandler(onControl, TRUE);
  setInputModes(false);
}

WindowsConsole::~WindowsConsole() {
  // The console as it was found: its input modes and its cursor's shape; the
  // text and the cursor's place stay as the run left them.
  ::SetConsoleMode(input_.get(), savedInputModes_ | ENABLE_EXTENDED_FLAGS);
  ::SetConsoleCursorInfo(output_.get(), &savedCursor_);
  ::SetConsoleCtrlHandler(onControl, FALSE);
  // A handler waiting for the orderly end may now let the process go; the
  // events are closed only once no handler can still be using them.
  gHandler.wakeEvent.store(nullptr);
  if (HANDLE done = gHandler.doneEvent.exchange(nullptr)) ::SetEvent(done);
  while (gHandler.handlersInside.load() > 0) ::Sleep(1);
}

void WindowsConsole::setInputModes(bool mouse) {
  DWORD modes = (savedInputModes_ & ~kInputModesOff) | ENABLE_EXTENDED_FLAGS;
  // The mouse reaches the program only with quick edit off (otherwise a
  // click starts a selection).
  if (mouse) modes = (modes | ENABLE_MOUSE_INPUT) & ~DWORD(ENABLE_QUICK_EDIT_MODE);
  ::SetConsoleMode(input_.get(), modes);
}

void WindowsConsole::setMouseReporting(bool on) { setInputModes(on); }

void WindowsConsole::writeDevice(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (char c : bytes) text += WCHAR(cp437ToUnicode(static_cast<unsigned char>(c)));
  DWORD done = 0;
  ::WriteConsoleW(output_.get(), text.data(), DWORD(text.size()), &done, nullptr);
}

ReadStatus WindowsConsole::readKeyboard(std::string& out, int timeoutMs) {
  if (signalPending()) return ReadStatus::Nothing;
  const HANDLE waitFor[] = {input_.get(), wakeEvent_.get()};
  const DWORD timeout = timeoutMs < 0 ? INFINITE : DWORD(timeoutMs);
  const DWORD ready = ::WaitForMultipleObjects(wakeEvent_.get() ? 2 : 1, waitFor, FALSE, timeout);
  if (ready == WAIT_TIMEOUT || ready == WAIT_OBJECT_0 + 1) return ReadStatus::Nothing;
  if (ready != WAIT_OBJECT_0) return ReadStatus::End;

  DWORD available = 0;
  if (!::GetNumberOfConsoleInputEvents(input_.get(), &available)) return ReadStatus::End;
  if (available == 0) return ReadStatus::Nothing;
  DWORD count = 0;
  const DWORD want = std::min<DWORD>(available, DWORD(records_.size()));
  if (!::ReadConsoleInputW(input_.get(), records_.data(), want, &count)) return ReadStatus::End;

  const size_t before = out.size();
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records_[i];
    if (record.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      ConsoleKeyRecord key;
      key.keyDown = k.bKeyDown != FALSE;
      key.repeatCount = k.wRepeatCount;
      key.virtualKey = k.wVirtualKeyCode;
      key.unicodeChar = char16_t(k.uChar.UnicodeChar);
      key.controlKeys = k.dwControlKeyState;
      appendKeyBytes(key, out);
    } else if (record.EventType == MOUSE_EVENT) {
      const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
      ConsoleMouseRecord mouse;
      mouse.row = m.dwMousePosition.Y;
      mouse.col = m.dwMousePosition.X;
      mouse.buttons = m.dwButtonState;
      mouse.eventFlags = m.dwEventFlags;
      appendMouseBytes(mouse, leftDown_, out);
    }
  }
  return out.size() > before ? ReadStatus::Data : ReadStatus::Nothing;
}

int WindowsConsole::takeSignal() {
  if (int signal = gHandler.terminateSignal.exchange(0)) return signal;
  if (gHandler.breakPending.exchange(false)) return kBreakSignal;
  return 0;
}

}  // namespace

std::unique_ptr<Terminal> openWindowsConsole() {
  // The console device itself, whatever the standard handles are.
  OwnedHandle input(::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
  OwnedHandle output(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
  DWORD inputModes = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!input.get() || !output.get() || !::GetConsoleMode(input.get(), &inputModes) ||
      !::GetConsoleScreenBufferInfo(output.get(), &info) || info.dwSize.X < 1 ||
      info.dwSize.Y < 1) {
    return nullptr;
  }
  return std::make_unique<WindowsConsole>(std::move(input), std::move(output), inputModes, info);
}

}  // namespace kalvoro
