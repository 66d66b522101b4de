// The running program's executable from GetModuleFileNameW, read once, in
// the ANSI code page when it holds the path exactly and in UTF-8 otherwise,
// and where its code lies (Win32).
#include "platform/process.h"

#include <windows.h>

#include <optional>

#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"
#include "text/terminal.h"

namespace tagclip::platform {
namespace {

// Read whole, however long: the buffer grows until the path fits (a path
// beyond MAX_PATH comes only from the wide call).
base::Result<std::wstring> ModulePath() {
  std::wstring path;
  for (DWORD size = MAX_PATH + 1; size <= 65536; size *= 2) {
    path.resize(size);
    DWORD n = win32::System().GetModuleFileNameW(nullptr, path.data(), size);
    if (n == 0) return win32::LastError();
    // A path that did not fit comes back cut, with n == size.
    if (n < size) {
      path.resize(n);
      return path;
    }
  }
  return base::Status::Failed(ERROR_INSUFFICIENT_BUFFER);
}

class Win32Process final : public Process {
 public:
  Win32Process() : path_(base::Status::Failed(0)) {
    base::Result<std::wstring> wide = ModulePath();
    if (!wide) {
      path_ = wide.status();
      return;
    }
    std::optional<std::string> ansi = win32::ToAnsiExactly(*wide);
    path_ = ansi ? text::Text{std::move(*ansi)}
                 : text::Text{win32::FromWide(*wide, CP_UTF8),
                              text::Encoding::kUtf8};
    // The name without its folder, in the ANSI code page for the report
    // and the help (no double-byte character holds a backslash in UTF-16),
    // a character a terminal would act on escaped.
    std::size_t slash = wide->find_last_of(L"\\:");
    std::wstring name;
    for (wchar_t c : std::wstring_view(*wide).substr(
             slash == std::wstring::npos ? 0 : slash + 1)) {
      if (!text::ActsOnTerminal(c)) {
        name += c;
        continue;
      }
      std::string escape;
      text::AppendCodePointEscape(escape, c);
      name.append(escape.begin(), escape.end());
    }
    module_name_ = win32::FromWide(name, CP_ACP);
  }

  base::Result<text::Text> ExecutablePath() const override { return path_; }

  std::string ModuleName() const override { return module_name_; }

  std::uintptr_t ModuleOffset(const void* code) const override {
    if (code == nullptr) return 0;
    return reinterpret_cast<std::uintptr_t>(code) -
           reinterpret_cast<std::uintptr_t>(
               win32::System().GetModuleHandleA(nullptr));
  }

 private:
  base::Result<text::Text> path_;
  std::string module_name_ = "tagclip.exe";
};

}  // namespace

std::unique_ptr<Process> MakeProcess() {
  return std::make_unique<Win32Process>();
}

}  // namespace tagclip::platform
