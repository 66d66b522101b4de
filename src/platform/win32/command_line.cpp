// The command line as the system holds it, split once, stepping characters
// with CharNextA (Win32).
#include "platform/command_line.h"

#include <windows.h>

#include "platform/win32/command_line_rule.h"
#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

class Win32CommandLine final : public CommandLine {
 public:
  Win32CommandLine() {
    const char* line = win32::System().GetCommandLineA();
    arguments_ = win32::SplitCommandLine(
        line, [](std::string_view s, std::size_t pos) -> std::size_t {
          const char* next = ::CharNextA(s.data() + pos);
          std::size_t at = static_cast<std::size_t>(next - s.data());
          return at > pos ? std::min(at, s.size()) : pos + 1;
        });
  }
  std::vector<std::string> Arguments() const override { return arguments_; }

 private:
  std::vector<std::string> arguments_;
};

}  // namespace

std::unique_ptr<CommandLine> MakeCommandLine(int, char**) {
  return std::make_unique<Win32CommandLine>();
}

}  // namespace tagclip::platform
