// The system calls of the POSIX layer, wrapped once (POSIX).
#include "platform/posix/syscall.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace tagclip::platform::posix {
namespace {

// The libc calls by address; open() and its mode argument through a
// function of fixed arguments.
int RealOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int RealFcntl(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}

int RealCloseRange(unsigned first, unsigned last, int flags) {
  return ::close_range(first, last, flags);
}

[[noreturn]] void RealExitChild(int status) { ::_exit(status); }

int RealDeathSignal(int signal) {
  return ::prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(signal));
}

// glibc has no wrapper before 2.36.
int RealPidfdOpen(pid_t pid, unsigned flags) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, flags));
}

constexpr Syscalls kReal = {
    RealOpen,
    ::read,
    ::pread,
    ::write,
    ::fsync,
    ::rename,
    ::fchmod,
    ::fchown,
    ::mkdir,
    ::unlink,
    ::close,
    RealFcntl,
    ::pipe2,
    ::memfd_create,
    ::lseek,
    ::dup2,
    RealCloseRange,
    ::access,
    ::fork,
    ::execve,
    RealExitChild,
    ::setpgid,
    RealDeathSignal,
    ::getpid,
    ::getppid,
    ::signal,
    RealPidfdOpen,
    ::waitid,
    ::poll,
    ::kill,
    ::sched_getaffinity,
    ::pthread_create,
};

Syscalls table = kReal;

}  // namespace

Syscalls& System() { return table; }
const Syscalls& RealSystem() { return kReal; }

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
    ssize_t n = ::readlink(path.c_str(), target.data(), size);
    if (n < 0) return LastError();
    if (static_cast<std::size_t>(n) < size) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
  }
}

}  // namespace tagclip::platform::posix
