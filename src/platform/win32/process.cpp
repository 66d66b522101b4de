// The running program's executable from GetModuleFileNameA, read once, and
// where its code lies (Win32).
#include "platform/process.h"

#include <windows.h>

#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

// Read whole, however long: the buffer grows until the path fits.
base::Result<std::string> ModulePath() {
  std::string path;
  for (DWORD size = MAX_PATH + 1; size <= 65536; size *= 2) {
    path.resize(size);
    DWORD n = win32::System().GetModuleFileNameA(nullptr, path.data(), size);
    if (n == 0) return win32::LastError();
    // A path that did not fit comes back cut, with n == size.
    if (n < size) {
      path.resize(n);
      return path;
    }
  }
  return base::Status::Failed(ERROR_INSUFFICIENT_BUFFER);
}

class Win32Process final : public Process {
 public:
  Win32Process() : path_(ModulePath()) {}

  base::Result<std::string> ExecutablePath() const override { return path_; }

  std::string ModuleName() const override {
    if (!path_) return "tagclip.exe";
    // CharNextA steps over double-byte characters, whose second byte may be
    // a backslash (0x5C) in CP932.
    const char* name = path_->c_str();
    for (const char* p = name; *p != '\0'; p = ::CharNextA(p))
      if (*p == '\\' || *p == ':') name = p + 1;
    return name;
  }

  std::uintptr_t ModuleOffset(const void* code) const override {
    if (code == nullptr) return 0;
    return reinterpret_cast<std::uintptr_t>(code) -
           reinterpret_cast<std::uintptr_t>(
               win32::System().GetModuleHandleA(nullptr));
  }

 private:
  base::Result<std::string> path_;
};

}  // namespace

std::unique_ptr<Process> MakeProcess() {
  return std::make_unique<Win32Process>();
}

}  // namespace tagclip::platform
