// Standard output and the executable's identity, for the failure report
// (POSIX).
#include "platform/console.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>

namespace tagclip::platform {
namespace {

class PosixConsole final : public Console {
 public:
  std::string ModuleName() const override {
    std::string path;
    for (std::size_t size = 256;; size *= 2) {
      path.resize(size);
      ssize_t n = ::readlink("/proc/self/exe", path.data(), size);
      if (n < 0) return "tagclip";
      if (static_cast<std::size_t>(n) < size) {
        path.resize(static_cast<std::size_t>(n));
        break;
      }
    }
    return path.substr(path.rfind('/') + 1);
  }

  std::uintptr_t ModuleOffset(const void* code) const override {
    Dl_info info;
    if (code != nullptr && ::dladdr(code, &info) != 0 && info.dli_fbase)
      return reinterpret_cast<std::uintptr_t>(code) -
             reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    return reinterpret_cast<std::uintptr_t>(code);
  }

  std::string_view LineBreak() const override { return "\n"; }

  void WriteOut(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  return std::make_unique<PosixConsole>();
}

}  // namespace tagclip::platform
