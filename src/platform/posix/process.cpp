// The running program's executable from /proc, read once, and where its code
// lies (POSIX).
#include "platform/process.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>

#include "platform/posix/syscall.h"
#include "text/terminal.h"

namespace tagclip::platform {
namespace {

// The kernel marks the link of a program file deleted while it runs.
constexpr std::string_view kDeleted = " (deleted)";

base::Result<std::string> FindExecutable() {
  base::Result<std::string> link = posix::ReadLink("/proc/self/exe");
  if (link) {
    if (link->ends_with(kDeleted)) link->resize(link->size() - kDeleted.size());
    return link;
  }
  // Without /proc, the name the program was started by, made absolute.
  const char* started_as =
      reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started_as == nullptr || started_as[0] == '\0') return link.status();
  char resolved[PATH_MAX];
  if (::realpath(started_as, resolved) == nullptr) return posix::LastError();
  return std::string(resolved);
}

class PosixProcess final : public Process {
 public:
  PosixProcess() : path_(FindExecutable()) {}

  base::Result<text::Text> ExecutablePath() const override {
    if (!path_) return path_.status();
    return text::Text{*path_};
  }

  std::string ModuleName() const override {
    if (!path_) return "tagclip";
    // Printed as it is in the report and the help: a name's controls are
    // escaped.
    return text::TerminalSafe(path_->substr(path_->rfind('/') + 1),
                              text::CodePage::Utf8());
  }

  std::uintptr_t ModuleOffset(const void* code) const override {
    Dl_info info;
    if (code != nullptr && ::dladdr(code, &info) != 0 && info.dli_fbase)
      return reinterpret_cast<std::uintptr_t>(code) -
             reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    return reinterpret_cast<std::uintptr_t>(code);
  }

 private:
  base::Result<std::string> path_;
};

}  // namespace

std::unique_ptr<Process> MakeProcess() {
  return std::make_unique<PosixProcess>();
}

}  // namespace tagclip::platform
