// Standard output and the executable's identity, for the failure report
// (Win32).
#include "platform/console.h"

#include <windows.h>

#include "platform/win32/module_path.h"

namespace tagclip::platform {
namespace {

class Win32Console final : public Console {
 public:
  std::string ModuleName() const override {
    std::string path = win32::ModulePath();
    // CharNextA steps over double-byte characters, whose second byte may be
    // a backslash (0x5C) in CP932.
    const char* name = path.c_str();
    for (const char* p = name; *p != '\0'; p = ::CharNextA(p))
      if (*p == '\\' || *p == ':') name = p + 1;
    return name;
  }

  std::uintptr_t ModuleOffset(const void* code) const override {
    if (code == nullptr) return 0;
    return reinterpret_cast<std::uintptr_t>(code) -
           reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr));
  }

  std::string_view LineBreak() const override { return "\r\n"; }

  void WriteOut(std::string_view bytes) override {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()),
                       &written, nullptr) ||
          written == 0)
        return;
      bytes.remove_prefix(written);
    }
  }
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<Win32Console>();
}

}  // namespace tagclip::platform
