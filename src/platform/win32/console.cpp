// Standard output, for the failure report (Win32).
#include "platform/console.h"

#include <windows.h>

namespace tagclip::platform {
namespace {

class Win32Console final : public Console {
 public:
  std::string_view LineBreak() const override { return "\r\n"; }

  // A program without standard output, or one whose output is closed, has
  // nowhere to tell that the report was lost.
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
