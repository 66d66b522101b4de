// The running executable's full path from GetModuleFileNameA (Win32).
#include "platform/win32/module_path.h"

#include <windows.h>

namespace tagclip::platform::win32 {

std::string ModulePath() {
  std::string path;
  for (DWORD size = MAX_PATH + 1; size <= 65536; size *= 2) {
    path.resize(size);
    DWORD n = ::GetModuleFileNameA(nullptr, path.data(), size);
    if (n == 0) return std::string();
    // A path that did not fit comes back cut, with n == size.
    if (n < size) {
      path.resize(n);
      return path;
    }
  }
  return std::string();
}

}  // namespace tagclip::platform::win32
