// Standard output, for the failure report; in the program without a console
// (tagclipw.exe) a message box instead (Win32).
#include "platform/console.h"

#include <windows.h>

#include <string>

namespace tagclip::platform {
namespace {

// Whether the running program was linked for the GUI subsystem, which gets
// no console: read from its own PE header, so that both programs are made
// of the same objects.
bool IsGuiProgram() {
  const auto* base =
      reinterpret_cast<const unsigned char*>(::GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

class Win32Console final : public Console {
 public:
  Win32Console() : gui_(IsGuiProgram()) {}

  std::string_view LineBreak() const override { return "\r\n"; }

  // A program without standard output, or one whose output is closed, has
  // nowhere to tell that the report was lost.
  void WriteOut(std::string_view bytes) override {
    if (gui_) {
      shown_.append(bytes);
      return;
    }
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

  // A program dropped on has nowhere to print: what was written is shown in
  // a message box with the error icon, without the line breaks at its end.
  void Flush() override {
    if (!gui_) return;
    while (shown_.ends_with("\r\n")) shown_.resize(shown_.size() - 2);
    if (shown_.empty()) return;
    ::MessageBoxA(nullptr, shown_.c_str(), "tagclip",
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    shown_.clear();
  }

 private:
  bool gui_;
  std::string shown_;  // ANSI bytes, as written
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<Win32Console>();
}

}  // namespace tagclip::platform
