// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11, the first one started early behind a
// guard that keeps it from ever seeing the end of a partial text, each
// given a few seconds in all to take the text (POSIX).
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/posix/syscall.h"

extern char** environ;

namespace tagclip::platform {
namespace {

using posix::Fd;

// The whole hand-off, from the first tool's start to the last one's exit.
constexpr int kHandOffSeconds = 5;

bool HasVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The tools to try, in order: wl-copy on Wayland, else xclip or xsel on
// X11. Empty without any display.
std::vector<std::vector<const char*>> ClipboardTools() {
  std::vector<std::vector<const char*>> tools;
  if (HasVariable("WAYLAND_DISPLAY"))
    tools.push_back({"wl-copy", "--type", "text/plain;charset=utf-8", nullptr});
  if (HasVariable("DISPLAY")) {
    tools.push_back({"xclip", "-selection", "clipboard", "-in", nullptr});
    tools.push_back({"xsel", "--clipboard", "--input", nullptr});
  }
  return tools;
}

long long NowMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A descriptor numbered above the standard ones, so that moving it onto
// one of them in the tool is never a no-op that keeps close-on-exec.
base::Result<Fd> AboveStandard(Fd fd) {
  if (!fd.valid() || fd.get() > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return posix::LastError();
  return Fd(moved);
}

// The text in an anonymous file that a tool tried after the first one
// reads as its standard input. The tool starts only when all of it is
// there, so it gets either nothing or the whole text, and a tool that does
// not read cannot make the program wait.
base::Result<Fd> TextFile(const std::string& text) {
  Fd fd(::memfd_create("tagclip-clipboard", MFD_CLOEXEC));
  if (!fd.valid()) return posix::LastError();
  base::Result<Fd> file = AboveStandard(std::move(fd));
  if (!file) return file;
  if (base::Status written = posix::WriteAll(file->get(), text); !written)
    return written;
  return file;
}

// Waits until `pid` ends or the clock passes `deadline_ms`, leaving it to
// be reaped, so that its process group stays while the caller stops what
// else is in it. Whether it ended well; nothing when it did not end in time.
std::optional<bool> WaitUntil(pid_t pid, long long deadline_ms) {
#ifdef SYS_pidfd_open
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  Fd pidfd;
#endif
  for (;;) {
    siginfo_t info = {};
    if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      if (info.si_pid == pid)
        return info.si_code == CLD_EXITED && info.si_status == 0;
    } else if (errno != EINTR) {
      return false;
    }
    long long left = deadline_ms - NowMs();
    if (left <= 0) return std::nullopt;
    if (pidfd.valid()) {
      pollfd ready = {pidfd.get(), POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(left));
    } else {
      // Kernels before 5.3 have no process descriptor to wait on.
      timespec pause = {0, 2000000};
      ::nanosleep(&pause, nullptr);
    }
  }
}

void Reap(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Starts one tool with `input` as its standard input and its output thrown
// away (a tool that stays behind to serve the selection must not hold the
// caller's pipes open), in a process group of its own; ENOENT when it is
// not installed. An alarm bounds it on its own, a little later than the
// program's bound, which stops the whole group: alarms stay across exec,
// so a tool that hangs ends even when the program was killed.
base::Result<pid_t> StartTool(const std::vector<const char*>& argv, int input,
                              int null_out) {
  int report[2];  // the exec failure's errno; closed by a successful exec
  if (::pipe2(report, O_CLOEXEC) != 0) return posix::LastError();
  Fd report_read(report[0]), report_write(report[1]);
  pid_t pid = ::fork();
  if (pid < 0) return posix::LastError();
  if (pid == 0) {
    // In the child, only calls that are safe after fork().
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(input, STDIN_FILENO);
    ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_out, STDERR_FILENO);
    ::alarm(kHandOffSeconds + 2);
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  // Set here too, so that the group exists whichever runs first.
  ::setpgid(pid, pid);
  report_write.Close();
  int error = 0;
  ssize_t got = posix::Retry(
      [&] { return ::read(report_read.get(), &error, sizeof error); });
  if (got == static_cast<ssize_t>(sizeof error)) {
    Reap(pid);  // it ends at once, having run nothing
    return base::Status::Failed(error, error == ENOMEM);
  }
  return pid;
}

// Waits for a started tool until `deadline_ms`: ECHILD when it ended
// otherwise than well, ETIMEDOUT when it did not end in time. A tool that
// failed or hangs is stopped with every process of its group; one that
// ended well may have left a process behind to serve the text.
base::Status FinishTool(pid_t pid, pid_t group, long long deadline_ms) {
  std::optional<bool> ended_well = WaitUntil(pid, deadline_ms);
  if (ended_well.value_or(false)) {
    Reap(pid);
    return {};
  }
  ::kill(-group, SIGKILL);
  Reap(pid);
  return base::Status::Failed(ended_well ? ECHILD : ETIMEDOUT);
}

// Runs one tool on the text in `input`, from its start to its exit.
base::Status RunTool(const std::vector<const char*>& argv, int input,
                     int null_out, long long deadline_ms) {
  base::Result<pid_t> pid = StartTool(argv, input, null_out);
  if (!pid) return pid.status();
  return FinishTool(*pid, *pid, deadline_ms);
}

// Closes the descriptors from `first` to `last` (-1: all above `first`),
// safe after fork().
void CloseRange(int first, int last) {
  if (last != -1 && last < first) return;
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, static_cast<unsigned>(first),
                last == -1 ? ~0U : static_cast<unsigned>(last), 0) == 0)
    return;
#endif
  // Kernels before 5.9: one by one, up to a limit no program here reaches.
  for (int fd = first; fd <= (last == -1 ? 4095 : last); ++fd) ::close(fd);
}

// What the program tells a started tool's guard.
constexpr char kGo = 'g';    // the whole text is in the pipe; the tool's id
                             // follows
constexpr char kDone = 'd';  // the tool's end has been seen to

// A tool started while the snippets are still being made, so that its
// start-up (connecting to the display) overlaps them, with the text to come
// through a pipe. A tool that read an end of input before the whole text
// was there would take an empty or partial clipboard, so the pipe has a
// second writer, a guard process made before the tool and leading the
// process group the tool starts in, that closes its end only when told the
// text is complete. If the program dies before that, whatever the signal,
// the guard sees its control pipe end and kills its group, the tool with
// it, before the tool can see an end of input. After that, the guard bounds
// the tool on its own should the program die while the tool takes the
// text.
class GuardedTool {
 public:
  // Starts the guard, then `argv`; fails when either cannot be started
  // (ENOENT: the tool is not installed).
  static base::Result<std::unique_ptr<GuardedTool>> Start(
      const std::vector<const char*>& argv, int null_out) {
    int text[2], control[2];
    if (::pipe2(text, O_CLOEXEC) != 0) return posix::LastError();
    Fd text_read(text[0]), text_write(text[1]);
    if (::pipe2(control, O_CLOEXEC) != 0) return posix::LastError();
    Fd control_read(control[0]), control_write(control[1]);
    auto tool = std::unique_ptr<GuardedTool>(new GuardedTool());
    tool->guard_ = ::fork();
    if (tool->guard_ < 0) {
      tool->guard_ = -1;
      return posix::LastError();
    }
    if (tool->guard_ == 0)
      Guard(control_read.get(), text_write.get(), null_out);
    // Set here too, so that the group exists whichever runs first.
    ::setpgid(tool->guard_, tool->guard_);
    tool->text_ = std::move(text_write);
    tool->control_ = std::move(control_write);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, text_read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_out, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // ignored here, and inherited so
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, tool->guard_);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETPGROUP);
    int rc = posix_spawnp(&tool->pid_, argv[0], &actions, &attr,
                          const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      tool->pid_ = -1;
      return base::Status::Failed(rc, rc == ENOMEM);
    }
    return tool;
  }

  GuardedTool(const GuardedTool&) = delete;
  GuardedTool& operator=(const GuardedTool&) = delete;
  // A tool never given the whole text is killed by its guard, which ends
  // by itself; it is not waited for.
  ~GuardedTool() {
    text_.Close();
    control_.Close();
    if (pid_ > 0) Reap(pid_);
  }

  // Hands `text` over and waits for the tool's end, until `deadline_ms`.
  base::Status Finish(std::string_view text, long long deadline_ms) {
    base::Status written = Write(text, deadline_ms);
    if (written) {
      char go[1 + sizeof(pid_t)] = {kGo};
      std::memcpy(go + 1, &pid_, sizeof(pid_t));
      written = Tell(go, sizeof go);
      text_.Close();
    }
    if (!written) {
      // The guard kills its group when the control pipe ends unannounced.
      control_.Close();
      FinishTool(std::exchange(pid_, -1), guard_, 0);
      return written;
    }
    base::Status finished =
        FinishTool(std::exchange(pid_, -1), guard_, deadline_ms);
    const char done[1] = {kDone};
    (void)Tell(done, 1);
    control_.Close();
    return finished;
  }

 private:
  GuardedTool() = default;

  // The guard process, after fork(): only calls that are safe there.
  [[noreturn]] static void Guard(int control_read, int text_write,
                                 int null_out) {
    // A group of its own, which the tool joins, so that the signals of a
    // terminal reach neither but through the program's end.
    ::setpgid(0, 0);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    ::dup2(null_out, STDIN_FILENO);
    ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_out, STDERR_FILENO);
    // Nothing else of the program's stays open here: not the other ends of
    // its pipes, nor its caller's.
    int keep[2] = {std::min(control_read, text_write),
                   std::max(control_read, text_write)};
    CloseRange(STDERR_FILENO + 1, keep[0] - 1);
    CloseRange(keep[0] + 1, keep[1] - 1);
    CloseRange(keep[1] + 1, -1);
    char go[1 + sizeof(pid_t)];
    std::size_t got = 0;
    while (got < sizeof go) {
      ssize_t n = posix::Retry(
          [&] { return ::read(control_read, go + got, sizeof go - got); });
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < sizeof go || go[0] != kGo) {
      ::kill(0, SIGKILL);  // the group: the tool, and this process
      ::_exit(0);
    }
    ::close(text_write);
    // Now the tool has the whole text; should the program die, the tool
    // gets the program's bound from here.
    pid_t tool;
    std::memcpy(&tool, go + 1, sizeof tool);
#ifdef SYS_pidfd_open
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, tool, 0));
#else
    int pidfd = -1;
#endif
    pollfd watch[2] = {{control_read, POLLIN, 0}, {pidfd, POLLIN, 0}};
    long long deadline = NowMs() + 1000 * kHandOffSeconds;
    for (;;) {
      long long left = deadline - NowMs();
      if (left <= 0) break;
      int n = ::poll(watch, 2, static_cast<int>(left));
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      if (watch[1].revents != 0) ::_exit(0);  // the tool ended
      if (watch[0].revents != 0) {
        char said = 0;
        if (posix::Retry([&] { return ::read(control_read, &said, 1); }) == 1 &&
            said == kDone)
          ::_exit(0);
        watch[0].fd = -1;  // the program died: only the tool is watched
      }
    }
    // Past the bound, a tool that has not ended is stopped with its group;
    // one that ended well may have left a process there to serve the text.
    pollfd ended = {pidfd, POLLIN, 0};
    if (pidfd < 0 || ::poll(&ended, 1, 0) == 0) ::kill(0, SIGKILL);
    ::_exit(0);
  }

  base::Status Tell(const char* what, std::size_t n) {
    ssize_t sent =
        posix::Retry([&] { return ::write(control_.get(), what, n); });
    return sent == static_cast<ssize_t>(n) ? base::Status()
                                           : posix::LastError();
  }

  // Writes the whole text into the pipe without blocking past the deadline.
  base::Status Write(std::string_view text, long long deadline_ms) {
    int flags = ::fcntl(text_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(text_.get(), F_SETFL, flags | O_NONBLOCK) != 0)
      return posix::LastError();
    while (!text.empty()) {
      ssize_t n = ::write(text_.get(), text.data(), text.size());
      if (n > 0) {
        text.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        return posix::LastError();  // EPIPE: the tool is gone
      long long left = deadline_ms - NowMs();
      if (left <= 0) return base::Status::Failed(ETIMEDOUT);
      pollfd ready = {text_.get(), POLLOUT, 0};
      ::poll(&ready, 1, static_cast<int>(left));
    }
    return {};
  }

  pid_t pid_ = -1;
  pid_t guard_ = -1;
  Fd text_;
  Fd control_;
};

class PosixClipboard final : public Clipboard {
 public:
  // A tool that has gone away makes writes to its pipe fail with EPIPE
  // instead of ending the program.
  PosixClipboard() { std::signal(SIGPIPE, SIG_IGN); }

  // The first tool that starts is started ahead, behind its guard.
  void Prepare() override {
    if (prepared_) return;
    prepared_ = true;
    base::Result<Fd> null_out = NullOut();
    if (!null_out) return;
    const auto tools = ClipboardTools();
    for (std::size_t i = 0; i < tools.size(); ++i) {
      auto started = GuardedTool::Start(tools[i], null_out->get());
      if (started) {
        early_ = std::move(*started);
        early_index_ = i;
        return;
      }
      if (started.status().error() != ENOENT) return;
    }
  }

  base::Status PutText(const std::string& text) override {
    const long long deadline = NowMs() + 1000 * kHandOffSeconds;
    // Desktop clipboards carry UTF-8 text, which the program's text is
    // whatever the locale; names that are not UTF-8 go as the bytes they are.
    const std::string& utf8 = text;
    const auto tools = ClipboardTools();
    std::size_t next = 0;
    // No display at all: nothing to connect to.
    base::Status outcome = base::Status::Failed(ENXIO);
    if (std::unique_ptr<GuardedTool> early = std::move(early_)) {
      taker_ = tools[early_index_][0];
      outcome = early->Finish(utf8, deadline);
      if (outcome || outcome.error() == ETIMEDOUT) return outcome;
      next = early_index_ + 1;
    }
    if (next >= tools.size()) return outcome;
    // The other tools one after another, each given the whole text at once
    // in an anonymous file.
    base::Result<Fd> input = TextFile(utf8);
    if (!input) return input.status();
    base::Result<Fd> null_out = NullOut();
    if (!null_out) return null_out.status();
    for (; next < tools.size(); ++next) {
      if (NowMs() >= deadline) return base::Status::Failed(ETIMEDOUT);
      if (::lseek(input->get(), 0, SEEK_SET) != 0) return posix::LastError();
      taker_ = tools[next][0];
      outcome = RunTool(tools[next], input->get(), null_out->get(), deadline);
      // A tool that is missing or fails (a display that is not there) gives
      // way to the next one.
      if (outcome || outcome.error() == ETIMEDOUT) return outcome;
    }
    return outcome;
  }

  std::string Taker() const override { return taker_; }

 private:
  static base::Result<Fd> NullOut() {
    base::Result<Fd> null_out = posix::Open("/dev/null", O_RDWR);
    if (!null_out) return null_out;
    return AboveStandard(std::move(*null_out));
  }

  bool prepared_ = false;
  std::unique_ptr<GuardedTool> early_;
  std::size_t early_index_ = 0;
  std::string taker_;  // the last tool handed the text, none without a display
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
