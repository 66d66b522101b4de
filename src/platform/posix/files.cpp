// File existence and size from stat, and plain files opened for reading
// (POSIX).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/posix/fd.h"

namespace tagclip::platform {
namespace {

using posix::Fd;

class PosixReadableFile final : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      return 0;
    std::size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_.get(), static_cast<char*>(buffer) + done,
                            n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }
  // Not asked of the system: the reads tell where the file ends.
  std::optional<std::uint64_t> Size() const override { return std::nullopt; }

 private:
  Fd fd_;
};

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

  std::unique_ptr<ReadableFile> OpenForReading(
      const std::string& path) const override {
    if (path.empty()) return nullptr;
    // The existence test has found a plain file here. Should something else
    // have taken its place since, O_NONBLOCK keeps a FIFO from making the
    // open or a read wait, and reads from a FIFO or a folder fail; so no
    // second stat is paid for on every picture.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return nullptr;
    auto file = std::make_unique<PosixReadableFile>(fd.get());
    fd.Release();
    return file;
  }

  std::string_view PathSeparators() const override { return "/"; }
};

}  // namespace

std::unique_ptr<Files> MakeFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace tagclip::platform
