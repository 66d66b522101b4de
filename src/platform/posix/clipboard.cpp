// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11 (POSIX).
#include "platform/clipboard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/posix/convert.h"

extern char** environ;

namespace tagclip::platform {
namespace {

// A file descriptor that is closed on every path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

enum class Outcome { kDone, kNotFound, kFailed };

bool HasVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Runs `argv` without a shell, `text` on its standard input and its output
// thrown away: a tool that stays behind to serve the selection must not hold
// the caller's pipes open.
Outcome RunTool(const std::vector<const char*>& argv, const std::string& text) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Outcome::kFailed;
  Fd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
  Fd null_fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (null_fd.get() < 0) return Outcome::kFailed;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, read_end.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, null_fd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, null_fd.get(), STDERR_FILENO);
  // SIGPIPE is ignored in this process; an ignored signal would be inherited.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr,
                        const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return rc == ENOENT ? Outcome::kNotFound : Outcome::kFailed;
  read_end.Close();
  null_fd.Close();

  const char* p = text.data();
  std::size_t left = text.size();
  bool written = true;
  while (left > 0) {
    ssize_t n = ::write(write_end.get(), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  write_end.Close();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Outcome::kFailed;
  }
  bool ok = written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ok ? Outcome::kDone : Outcome::kFailed;
}

class PosixClipboard final : public Clipboard {
 public:
  PosixClipboard() { std::signal(SIGPIPE, SIG_IGN); }

  ClipboardResult PutText(const std::string& text) override {
    // Desktop clipboards carry UTF-8 text.
    std::string utf8 = text;
    if (std::string codeset = posix::LocaleCodeset(); codeset != "UTF-8") {
      if (auto converted = posix::Convert(text, codeset.c_str(), "UTF-8"))
        utf8 = *converted;
    }
    std::vector<std::vector<const char*>> tools;
    if (HasVariable("WAYLAND_DISPLAY"))
      tools.push_back(
          {"wl-copy", "--type", "text/plain;charset=utf-8", nullptr});
    if (HasVariable("DISPLAY")) {
      tools.push_back({"xclip", "-selection", "clipboard", "-in", nullptr});
      tools.push_back({"xsel", "--clipboard", "--input", nullptr});
    }
    for (const auto& argv : tools) {
      switch (RunTool(argv, utf8)) {
        case Outcome::kDone:
          return ClipboardResult::kDone;
        case Outcome::kFailed:
          return ClipboardResult::kCannotOpen;
        case Outcome::kNotFound:
          break;
      }
    }
    return ClipboardResult::kCannotOpen;
  }
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
