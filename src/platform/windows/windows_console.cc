#include "platform/windows/windows_console.h"

namespace kalvoro {

std::unique_ptr<Terminal> openWindowsConsole() { return nullptr; }

}  // namespace kalvoro
