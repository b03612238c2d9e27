// The Windows command line: the one text GetCommandLineW gives, program name
// included, split later by the program's own rule (app/command_line.h), not
// by the C runtime's argv nor by CommandLineToArgvW.
#include "platform/command_line.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace kalvoro {

CommandLine readCommandLine(int, char**) {
  CommandLine line;
  const wchar_t* text = ::GetCommandLineW();
  line.text = codePointsFromWide(text ? text : L"");
  return line;
}

}  // namespace kalvoro
