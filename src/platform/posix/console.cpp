// Standard output, for the failure report, and standard error, for the trace
// (POSIX).
#include "platform/console.h"

#include <csignal>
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

// Descriptors 0 to 2 made valid (/dev/null) where the program was started
// with them closed, as some launchers do: the files and pipes it opens
// would otherwise take their numbers, and its reports or a tool's standard
// streams would land in them.
void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (posix::System().fcntl(fd, F_GETFD, 0) >= 0 || errno != EBADF) continue;
    // Takes the lowest free number, which is `fd`; not close-on-exec.
    int null = posix::Retry(
        [] { return posix::System().open("/dev/null", O_RDWR, 0); });
    if (null >= 0 && null != fd) posix::System().close(null);
  }
}

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  OpenStandardDescriptors();
  // A standard output or error whose reader has gone makes writes fail with
  // EPIPE instead of ending the program before its hand-off.
  posix::System().signal(SIGPIPE, SIG_IGN);
  return std::make_unique<PosixConsole>();
}

}  // namespace tagclip::platform
