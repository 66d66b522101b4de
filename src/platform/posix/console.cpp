// Standard output, for the failure report, and standard error, for the trace
// (POSIX).
#include "platform/console.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

class PosixConsole final : public Console {
 public:
  PosixConsole() {
    const char* trace = std::getenv("TAGCLIP_TRACE");
    tracing_ =
        trace != nullptr && trace[0] != '\0' && std::strcmp(trace, "0") != 0;
  }

  std::string_view LineBreak() const override { return "\n"; }

  void WriteOut(std::string_view bytes) override {
    // A closed or full standard output leaves nowhere to tell it.
    posix::WriteAll(STDOUT_FILENO, bytes);
  }

  bool Tracing() const override { return tracing_; }

  void WriteTrace(std::string_view line) override {
    std::string bytes(line);
    bytes += '\n';
    posix::WriteAll(STDERR_FILENO, bytes);
  }

  std::string ErrorText(int error) const override {
    return std::strerror(error);
  }

 private:
  bool tracing_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<PosixConsole>();
}

}  // namespace tagclip::platform
