// Standard output, for the failure report (POSIX).
#include "platform/console.h"

#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

class PosixConsole final : public Console {
 public:
  std::string_view LineBreak() const override { return "\n"; }

  void WriteOut(std::string_view bytes) override {
    // A closed or full standard output leaves nowhere to tell it.
    posix::WriteAll(STDOUT_FILENO, bytes);
  }
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<PosixConsole>();
}

}  // namespace tagclip::platform
