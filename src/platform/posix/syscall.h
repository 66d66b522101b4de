// The system calls of the POSIX layer, wrapped once: a table that tests can
// override to make a call fail, the EINTR retry, a movable file descriptor
// and whole reads and writes (POSIX).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace tagclip::platform::posix {

// Every call through which the layer changes or reads files, starts
// processes and threads. The backends
// call them only through System(); tests replace entries to inject faults
// and restore the table afterwards (RealSystem()).
struct Syscalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t n);
  ssize_t (*pread)(int fd, void* buffer, size_t n, off_t offset);
  ssize_t (*write)(int fd, const void* bytes, size_t n);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*mkdir)(const char* path, mode_t mode);
  int (*unlink)(const char* path);
  int (*close)(int fd);
  // Descriptors and anonymous files (the standard descriptors, the
  // clipboard text and a tool's error output).
  int (*fcntl)(int fd, int command, int argument);
  int (*pipe2)(int fds[2], int flags);
  int (*memfd_create)(const char* name, unsigned flags);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*dup2)(int from, int to);
  int (*close_range)(unsigned first, unsigned last, int flags);
  // Starting, waiting for and stopping the clipboard tools.
  int (*access)(const char* path, int mode);
  pid_t (*fork)();
  int (*execve)(const char* path, char* const argv[], char* const envp[]);
  void (*exit_child)(int status);  // _exit
  int (*setpgid)(pid_t pid, pid_t group);
  int (*prctl_death_signal)(int signal);  // prctl(PR_SET_PDEATHSIG)
  pid_t (*getpid)();
  pid_t (*getppid)();
  sighandler_t (*signal)(int signal, sighandler_t handler);
  int (*pidfd_open)(pid_t pid, unsigned flags);
  int (*waitid)(idtype_t type, id_t id, siginfo_t* info, int options);
  int (*poll)(pollfd* fds, nfds_t n, int timeout_ms);
  int (*kill)(pid_t pid, int signal);
  // The threads of the file work.
  int (*sched_getaffinity)(pid_t pid, size_t size, cpu_set_t* set);
  int (*pthread_create)(pthread_t* thread, const pthread_attr_t* attr,
                        void* (*start)(void*), void* argument);
};

// The table in force.
Syscalls& System();
// The table of the real calls.
const Syscalls& RealSystem();

// Runs `call` again while it fails with EINTR (a signal came in between).
template <typename Call>
auto Retry(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// The error of the call that just failed, for leaving the platform layer.
inline base::Status LastError() {
  return base::Status::Failed(errno, errno == ENOMEM);
}

// A file descriptor, closed when the object goes; movable.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, telling whether the last writes made it. Not retried on
  // EINTR: on Linux the descriptor is gone whatever close() returns.
  base::Status Close() {
    if (fd_ < 0) return {};
    int fd = std::exchange(fd_, -1);
    return System().close(fd) == 0 ? base::Status() : LastError();
  }

 private:
  int fd_ = -1;
};

// open() with O_CLOEXEC added.
base::Result<Fd> Open(const std::string& path, int flags, mode_t mode = 0);
// Reads from the current position to the end of the file.
base::Status ReadAll(int fd, std::string& out);
// Up to `n` bytes from `offset`, fewer only at the end of the file.
base::Result<std::size_t> ReadAt(int fd, void* buffer, std::size_t n,
                                 off_t offset);
// Writes every byte; a write that takes none fails with EIO.
base::Status WriteAll(int fd, std::string_view bytes);
// The target of a symbolic link, whole however long.
base::Result<std::string> ReadLink(const std::string& path);

}  // namespace tagclip::platform::posix
