// The command line as the system holds it in Unicode, split once: in the
// ANSI code page when it holds every argument exactly, in UTF-8 otherwise
// (Win32).
#include "platform/command_line.h"

#include <windows.h>

#include <optional>

#include "platform/win32/command_line_rule.h"
#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

class Win32CommandLine final : public CommandLine {
 public:
  // The ANSI command line is made from the Unicode one with best-fit
  // look-alikes ("\\" for a yen sign, "e" for "é", "?" for the rest), so it
  // names other files: the Unicode one is split instead.
  Win32CommandLine() {
    const wchar_t* line = win32::System().GetCommandLineW();
    const std::vector<std::wstring> wide =
        win32::SplitCommandLine(std::wstring_view(line ? line : L""));
    for (const std::wstring& argument : wide) {
      std::optional<std::string> ansi = win32::ToAnsiExactly(argument);
      // The folders of a snippet come from the full path: a relative name
      // in a working folder beyond the code page needs Unicode too.
      std::optional<std::wstring> full = win32::FullPathOf(argument);
      // A short name (HOLI~PFX.PNG) may stand for a long one beyond it.
      if (full && argument.find(L'~') != std::wstring::npos)
        full = win32::AsOnDisk(*full);
      if (!ansi || (full && !win32::ToAnsiExactly(*full))) {
        arguments_.encoding = text::Encoding::kUtf8;
        break;
      }
      arguments_.value.push_back(std::move(*ansi));
    }
    if (arguments_.encoding != text::Encoding::kUtf8) return;
    arguments_.value.clear();
    for (const std::wstring& argument : wide)
      arguments_.value.push_back(win32::ToWtf8(argument));
  }
  text::Encoded<std::vector<std::string>> Arguments() const override {
    return arguments_;
  }

 private:
  text::Encoded<std::vector<std::string>> arguments_;
};

}  // namespace

std::unique_ptr<CommandLine> MakeCommandLine(int, char**) {
  return std::make_unique<Win32CommandLine>();
}

}  // namespace tagclip::platform
