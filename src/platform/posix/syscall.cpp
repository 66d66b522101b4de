// The system calls of the POSIX layer, wrapped once (POSIX).
#include "platform/posix/syscall.h"

namespace tagclip::platform::posix {
namespace {

// The libc calls by address; open() and its mode argument through a
// function of fixed arguments.
int RealOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

const Syscalls table = {
    {"open", RealOpen, -1},
    {"read", ::read, -1},
    {"pread", ::pread, -1},
    {"write", ::write, -1},
    {"fsync", ::fsync, -1},
    {"rename", ::rename, -1},
    {"fchmod", ::fchmod, -1},
    {"fchown", ::fchown, -1},
    {"mkdir", ::mkdir, -1},
    {"unlink", ::unlink, -1},
    {"close", ::close, -1},
    {"stat", ::stat, -1},
    {"lstat", ::lstat, -1},
    {"fstat", ::fstat, -1},
    {"readlink", ::readlink, -1},
    {"getcwd", ::getcwd, 0},
    {"posix_spawnp", ::posix_spawnp, base::ReturnsError{}},
    {"waitpid", ::waitpid, -1},
    {"kill", ::kill, -1},
    {"poll", ::poll, -1},
};

}  // namespace

const Syscalls& System() { return table; }

base::Result<Fd> Open(const std::string& path, int flags, mode_t mode) {
  int fd = Retry(
      [&] { return System().open(path.c_str(), flags | O_CLOEXEC, mode); });
  if (fd < 0) return LastError();
  return Fd(fd);
}

base::Status ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = Retry([&] { return System().read(fd, buffer, sizeof buffer); });
    if (n < 0) return LastError();
    if (n == 0) return {};
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

base::Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t n,
                                 off_t offset) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = Retry([&] {
      return System().pread(fd, static_cast<char*>(buffer) + done, n - done,
                            offset + static_cast<off_t>(done));
    });
    if (got < 0) return LastError();
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

base::Status WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n =
        Retry([&] { return System().write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return LastError();
    if (n == 0) return base::Status::Failed(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

base::Result<std::string> ReadLink(const std::string& path) {
  std::string target;
  for (std::size_t size = 256;; size *= 2) {
    target.resize(size);
    ssize_t n = System().readlink(path.c_str(), target.data(), size);
    if (n < 0) return LastError();
    if (static_cast<std::size_t>(n) < size) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
  }
}

}  // namespace tagclip::platform::posix
