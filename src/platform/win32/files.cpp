// File existence and size from the file's attributes, without opening it
// (Win32).
#include "platform/files.h"

#include <windows.h>

namespace tagclip::platform {
namespace {

class Win32Files final : public Files {
 public:
  std::optional<FileStatus> Stat(const std::string& path) const override {
    // "*" and "?" would make a pattern, which names no file to make a snippet
    // for (neither byte can be the second byte of a CP932 character).
    if (path.empty() || path.find_first_of("*?") != std::string::npos)
      return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
      return std::nullopt;
    FileStatus status;
    status.is_regular_file =
        (data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    if (status.is_regular_file)
      status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                    data.nFileSizeLow;
    return status;
  }
  std::string_view PathSeparators() const override { return "\\:"; }
};

}  // namespace

std::unique_ptr<Files> MakeFiles() { return std::make_unique<Win32Files>(); }

}  // namespace tagclip::platform
