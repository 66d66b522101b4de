// Standard output, for the failure report, and standard error, for the trace
// (Win32).
#include "platform/console.h"

#include <windows.h>

#include <string>

namespace tagclip::platform {
namespace {

// A program without the stream, or one whose stream is closed, has nowhere
// to tell that the bytes were lost.
void WriteAll(DWORD stream, std::string_view bytes) {
  HANDLE out = ::GetStdHandle(stream);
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

// A buffer the system allocated with LocalAlloc, freed when the object goes.
struct LocalText {
  char* text = nullptr;
  LocalText() = default;
  LocalText(const LocalText&) = delete;
  LocalText& operator=(const LocalText&) = delete;
  ~LocalText() {
    if (text != nullptr) ::LocalFree(text);
  }
};

class Win32Console final : public Console {
 public:
  Win32Console() {
    char value[8];
    DWORD n = ::GetEnvironmentVariableA("TAGCLIP_TRACE", value, sizeof value);
    // n counts the terminating zero too when the value did not fit.
    tracing_ = n > 0 && !(n == 1 && value[0] == '0');
  }

  std::string_view LineBreak() const override { return "\r\n"; }

  void WriteOut(std::string_view bytes) override {
    WriteAll(STD_OUTPUT_HANDLE, bytes);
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
    DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0,
        reinterpret_cast<char*>(&buffer.text), 0, nullptr);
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
  bool tracing_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<Win32Console>();
}

}  // namespace tagclip::platform
