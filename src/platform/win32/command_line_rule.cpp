// The command-line rule of the Windows program on the wide command line
// (Win32; no system call, so that the tests build it on every host).
#include "platform/win32/command_line_rule.h"

namespace tagclip::platform::win32 {

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  return SplitCommandLine(
      line, [](std::wstring_view, std::size_t pos) { return pos + 1; });
}

}  // namespace tagclip::platform::win32
