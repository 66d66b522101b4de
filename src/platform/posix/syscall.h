// The system calls of the POSIX layer, wrapped once: a table of named
// entries that a test's fault injector can make fail, the EINTR retry, a
// movable file descriptor and whole reads and writes (POSIX).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"
#include "base/syscall.h"

namespace tagclip::platform::posix {

// Where the calls leave their error.
struct Errno {
  static int Get() { return errno; }
  static void Set(int error) { errno = error; }
};

// An entry of the table, named: it fails when a test's fault injector says
// so, with errno set.
template <typename Function>
using Syscall = base::Syscall<Function, Errno>;

// The system calls of the layer, each entry named. The backends call the
// system only through System(), with two kinds of exception:
// - the child between clone_vfork and execve shares the caller's memory and
//   calls each entry's real() function, so that a test's injector, which
//   locks and allocates, never runs there;
// - library routines whose own system calls are theirs to make, and which
//   no test needs to fail one by one: getenv, strerror, the locale's
//   (setlocale, newlocale, nl_langinfo), iconv, getpwuid, realpath and the
//   loader's (getauxval, dladdr), pthread_attr_*; and geteuid, which cannot
//   fail.
struct Syscalls {
  Syscall<int (*)(const char* path, int flags, mode_t mode)> open;
  Syscall<ssize_t (*)(int fd, void* buffer, size_t n)> read;
  Syscall<ssize_t (*)(int fd, void* buffer, size_t n, off_t offset)> pread;
  Syscall<ssize_t (*)(int fd, const void* bytes, size_t n)> write;
  Syscall<int (*)(int fd)> fsync;
  Syscall<int (*)(const char* from, const char* to)> rename;
  Syscall<int (*)(int fd, mode_t mode)> fchmod;
  Syscall<int (*)(int fd, uid_t owner, gid_t group)> fchown;
  Syscall<int (*)(const char* path, mode_t mode)> mkdir;
  Syscall<int (*)(const char* path)> unlink;
  Syscall<int (*)(int fd)> close;
  Syscall<int (*)(const char* path, struct stat* st)> stat;
  Syscall<int (*)(const char* path, struct stat* st)> lstat;
  Syscall<int (*)(int fd, struct stat* st)> fstat;
  Syscall<ssize_t (*)(const char* path, char* target, size_t n)> readlink;
  Syscall<char* (*)(char* buffer, size_t n)> getcwd;
  Syscall<int (*)(int folder, const char* path, int mode, int flags)> faccessat;
  // Listing a folder (the temporary files runs killed while writing left).
  Syscall<DIR* (*)(const char* path)> opendir;
  Syscall<dirent* (*)(DIR* dir)> readdir;
  Syscall<int (*)(DIR* dir)> closedir;
  // Descriptors and anonymous files (the standard descriptors, a tool's
  // input and error output).
  Syscall<int (*)(int fd, int command, int argument)> fcntl;
  Syscall<int (*)(int fds[2], int flags)> pipe2;
  Syscall<int (*)(const char* name, unsigned flags)> memfd_create;
  Syscall<int (*)(int from, int to)> dup2;
  Syscall<int (*)(unsigned first, unsigned last, int flags)> close_range;
  // The socket that keeps a tool's input open until the text is whole.
  Syscall<int (*)(int domain, int type, int protocol, int fds[2])> socketpair;
  Syscall<ssize_t (*)(int fd, const msghdr* message, int flags)> sendmsg;
  Syscall<ssize_t (*)(int fd, msghdr* message, int flags)> recvmsg;
  // Starting, waiting for and stopping the clipboard tools.
  Syscall<int (*)(const char* path, int mode)> access;
  // clone(CLONE_VM | CLONE_VFORK): the caller waits until the child has
  // started the tool or failed to.
  Syscall<int (*)(int (*start)(void*), void* stack_top, void* argument)>
      clone_vfork;
  Syscall<int (*)(const char* path, char* const argv[], char* const envp[])>
      execve;
  Syscall<void (*)(int status)> exit_child;         // _exit
  Syscall<int (*)(int signal)> prctl_death_signal;  // prctl(PR_SET_PDEATHSIG)
  Syscall<int (*)(pid_t pid, pid_t group)> setpgid;
  Syscall<pid_t (*)()> getpid;
  Syscall<pid_t (*)()> getppid;
  Syscall<sighandler_t (*)(int signal, sighandler_t handler)> signal;
  Syscall<int (*)(pid_t pid, unsigned flags)> pidfd_open;
  Syscall<int (*)(idtype_t type, id_t id, siginfo_t* info, int options)> waitid;
  Syscall<int (*)(pollfd* fds, nfds_t n, int timeout_ms)> poll;
  Syscall<int (*)(pid_t pid, int signal)> kill;
  // The threads of the file work.
  Syscall<int (*)(pid_t pid, size_t size, cpu_set_t* set)> sched_getaffinity;
  Syscall<int (*)(pthread_t* thread, const pthread_attr_t* attr,
                  void* (*start)(void*), void* argument)>
      pthread_create;
};

// The table.
const Syscalls& System();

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
