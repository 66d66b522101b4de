// Standard output, for the failure report, and standard error, for the
// trace; in the program without a console (tagclipw.exe) a message box for
// the report instead. What the user reads is shown in Unicode (Win32).
#include "platform/console.h"

#include <windows.h>

#include <string>

#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

// Whether the running program was linked for the GUI subsystem, which gets
// no console: read from its own PE header, so that both programs are made
// of the same objects.
bool IsGuiProgram() {
  const auto* base = reinterpret_cast<const unsigned char*>(
      win32::System().GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

// A program without the stream, or one whose stream is closed, has nowhere
// to tell that the bytes were lost.
void WriteAll(DWORD stream, std::string_view bytes) {
  HANDLE out = win32::System().GetStdHandle(stream);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!win32::System().WriteFile(out, bytes.data(),
                                   static_cast<DWORD>(bytes.size()), &written,
                                   nullptr) ||
        written == 0)
      return;
    bytes.remove_prefix(written);
  }
}

// The trace is asked for with TAGCLIP_TRACE set to anything but "0"; the
// program without a console has nowhere to show it.
bool TraceAsked() {
  char value[8];
  DWORD n = win32::System().GetEnvironmentVariableA("TAGCLIP_TRACE", value,
                                                    sizeof value);
  // n counts the terminating zero too when the value did not fit.
  return n > 0 && !(n == 1 && value[0] == '0');
}

// A buffer the system allocated with LocalAlloc, freed when the object goes.
struct LocalText {
  char* text = nullptr;
  LocalText() = default;
  LocalText(const LocalText&) = delete;
  LocalText& operator=(const LocalText&) = delete;
  ~LocalText() {
    if (text != nullptr) win32::System().LocalFree(text);
  }
};

class Win32Console final : public Console {
 public:
  Win32Console() : gui_(IsGuiProgram()), tracing_(!gui_ && TraceAsked()) {}

  std::string_view LineBreak() const override { return "\r\n"; }

  // The report's text is the program's own CP932 message: a console
  // window shows it through the wide call, converted, so that it reads
  // right whatever the code page (a console shows bytes in its own code
  // page); a file or pipe gets the bytes as they are.
  void WriteOut(std::string_view bytes) override {
    if (gui_) {
      shown_.append(bytes);
      return;
    }
    HANDLE out = win32::System().GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE &&
        win32::System().GetConsoleMode(out, &mode)) {
      std::wstring wide = win32::ToWide(bytes, win32::kCp932);
      for (std::wstring_view rest = wide; !rest.empty();) {
        DWORD written = 0;
        if (!win32::System().WriteConsoleW(out, rest.data(),
                                           static_cast<DWORD>(rest.size()),
                                           &written, nullptr) ||
            written == 0)
          return;
        rest.remove_prefix(written);
      }
      return;
    }
    WriteAll(STD_OUTPUT_HANDLE, bytes);
  }

  // A program dropped on has nowhere to print: what was written is shown in
  // a message box with the error icon, without the line breaks at its end,
  // converted from CP932 like the console's.
  void Flush() override { Show(MB_OK | MB_ICONERROR, win32::kCp932); }

  bool Unattended() const override { return gui_; }

  // The note is in the ANSI code page (Japanese only where it is 932), the
  // settings file's path with it, or all in UTF-8 for a path beyond it.
  void FlushNote() override { FlushNoteIn(text::Encoding::kCodePage); }
  void FlushNoteIn(text::Encoding encoding) override {
    Show(MB_OK | MB_ICONINFORMATION, CodePage(encoding));
  }
  bool FlushQuestion(text::Encoding encoding) override {
    return Show(MB_YESNO | MB_ICONINFORMATION, CodePage(encoding)) == IDYES;
  }

  bool FlushOfferingRetry() override {
    return Show(MB_RETRYCANCEL | MB_ICONERROR, win32::kCp932) == IDRETRY;
  }

  // The notice's title heads the box as a document's name heads a window.
  bool ShowNotice(const Notice& notice, NoticeKind kind) override {
    if (!gui_) return false;
    shown_.clear();
    UINT style = MB_OK | MB_ICONINFORMATION;
    if (kind == NoticeKind::kFailure) style = MB_OK | MB_ICONERROR;
    if (kind == NoticeKind::kFailureOfferingRetry)
      style = MB_RETRYCANCEL | MB_ICONERROR;
    const std::string title = notice.title + " - tagclip";
    return win32::System().MessageBoxW(
               nullptr, win32::ToWide(notice.body, CP_UTF8).c_str(),
               win32::ToWide(title, CP_UTF8).c_str(),
               style | MB_SETFOREGROUND) == IDRETRY;
  }

  bool Tracing() const override { return tracing_; }

  void WriteTrace(std::string_view line) override {
    std::string bytes(line);
    bytes += "\r\n";
    WriteAll(STD_ERROR_HANDLE, bytes);
  }

  // The system's message in the user's language, in the ANSI code page.
  std::string ErrorText(int error) const override {
    LocalText buffer;
    DWORD n = win32::System().FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0,
        reinterpret_cast<char*>(&buffer.text), 0);
    std::string message;
    if (n > 0 && buffer.text != nullptr) message.assign(buffer.text, n);
    // The messages end in a line break, some in a full stop before it.
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' ||
            message.back() == ' ' || message.back() == '.'))
      message.pop_back();
    return message;
  }

 private:
  static UINT CodePage(text::Encoding encoding) {
    return encoding == text::Encoding::kUtf8 ? CP_UTF8 : CP_ACP;
  }
  // Shows what was written in a message box of `style`, in the program
  // without a console; the button pressed, 0 for no box.
  int Show(UINT style, UINT code_page) {
    if (!gui_) return 0;
    while (shown_.ends_with("\r\n")) shown_.resize(shown_.size() - 2);
    if (shown_.empty()) return 0;
    int pressed = win32::System().MessageBoxW(
        nullptr, win32::ToWide(shown_, code_page).c_str(), L"tagclip",
        style | MB_SETFOREGROUND);
    shown_.clear();
    return pressed;
  }

  bool gui_;
  bool tracing_;
  std::string shown_;  // ANSI bytes, as written
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<Win32Console>();
}

}  // namespace tagclip::platform
