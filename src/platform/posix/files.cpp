// File existence and size from stat, without opening the file (POSIX).
#include "platform/files.h"

#include <sys/stat.h>

namespace tagclip::platform {
namespace {

class PosixFiles final : public Files {
 public:
  std::optional<FileStatus> Stat(const std::string& path) const override {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileStatus status;
    // Folders, FIFOs, sockets and devices are skipped: opening a FIFO could
    // block for ever.
    status.is_regular_file = S_ISREG(st.st_mode);
    if (status.is_regular_file && st.st_size >= 0)
      status.size = static_cast<std::uint64_t>(st.st_size);
    return status;
  }
  std::string_view PathSeparators() const override { return "/"; }
};

}  // namespace

std::unique_ptr<Files> MakeFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace tagclip::platform
