// The system calls of the POSIX layer, wrapped once (POSIX).
#include "platform/posix/syscall.h"

#include <sched.h>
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

int RealCloneVfork(int (*start)(void*), void* stack_top, void* argument) {
  // The child runs in the caller's memory, so it needs a stack of its own, passed by its high end
  // because stacks grow downwards. Without CLONE_FILES it gets a copy of the descriptor table, so
  // what it closes or duplicates leaves the caller's descriptors alone. SIGCHLD lets the ordinary
  // wait calls see it end.
  return ::clone(start, stack_top, CLONE_VM | CLONE_VFORK | SIGCHLD, argument);
}

// Unlike exit(), this runs no atexit handlers and flushes no stdio buffers, which in a child
// sharing memory would be the caller's.
[[noreturn]] void RealExitChild(int status) { ::_exit(status); }

int RealDeathSignal(int signal) {
  // prctl() is variadic and reads its arguments as unsigned long, hence the cast.
  return ::prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(signal));
}

// glibc has no wrapper before 2.36.
int RealPidfdOpen(pid_t pid, unsigned flags) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, flags));
}

// Filled by position, so the order must match the members of Syscalls: swapping two entries of one
// signature, such as stat and lstat, still compiles. The last value follows how each call reports
// failure: -1, null for getcwd, opendir and readdir, and for pthread_create the error number
// itself.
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
    {"faccessat", ::faccessat, -1},
    {"opendir", ::opendir, 0},
    {"readdir", ::readdir, 0},
    {"closedir", ::closedir, -1},
    {"fcntl", RealFcntl, -1},
    {"pipe2", ::pipe2, -1},
    {"memfd_create", ::memfd_create, -1},
    {"dup2", ::dup2, -1},
    {"close_range", RealCloseRange, -1},
    {"socketpair", ::socketpair, -1},
    {"sendmsg", ::sendmsg, -1},
    {"recvmsg", ::recvmsg, -1},
    {"access", ::access, -1},
    {"clone_vfork", RealCloneVfork, -1},
    {"execve", ::execve, -1},
    {"exit_child", RealExitChild, 0},
    {"prctl_death_signal", RealDeathSignal, -1},
    {"setpgid", ::setpgid, -1},
    {"getpid", ::getpid, -1},
    {"getppid", ::getppid, -1},
    {"signal", ::signal, -1},
    {"pidfd_open", RealPidfdOpen, -1},
    {"waitid", ::waitid, -1},
    {"poll", ::poll, -1},
    {"kill", ::kill, -1},
    {"sched_getaffinity", ::sched_getaffinity, -1},
    {"pthread_create", ::pthread_create, base::ReturnsError{}},
};

}  // namespace

const Syscalls& System() { return table; }

base::Result<Fd> Open(const std::string& path, int flags, mode_t mode) {
  int fd = Retry(
      [&] { return System().open(path.c_str(), flags | O_CLOEXEC, mode); });
  // errno is read here, so no other call may come between the failure and this line.
  if (fd < 0) return LastError();
  return Fd(fd);
}

base::Status ReadAll(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    ssize_t n = Retry([&] { return System().read(fd, buffer, sizeof buffer); });
    // What was read before the error stays in `out`; the profile's Load() clears it.
    if (n < 0) return LastError();
    if (n == 0) return {};
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

base::Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t n,
                                 off_t offset) {
  std::size_t done = 0;
  while (done < n) {
    // With n = 100 and offset = 1000, a first read of 60 bytes is followed by one for 40 at 1060.
    // The descriptor's own position does not move.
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
    // Without this, a write that takes nothing would repeat forever.
    if (n == 0) return base::Status::Failed(EIO);
    // A short write is normal: if 4 of 10 bytes are taken, the next round offers the other 6.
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
    // readlink() cuts a long target without an error, so a full buffer may hold only part of it: a
    // target of exactly 256 bytes is read again with 512.
    if (static_cast<std::size_t>(n) < size) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
  }
}

}  // namespace tagclip::platform::posix
