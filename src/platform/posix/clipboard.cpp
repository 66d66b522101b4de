// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11, the first one started early behind a
// guard that keeps it from ever seeing the end of a partial text, each
// given a few seconds in all to take the text (POSIX).
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/posix/convert.h"
#include "platform/posix/syscall.h"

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
// not installed. `alarm_seconds`, when not 0, bounds it on its own: alarms
// stay across exec, so a tool that hangs ends even when the program was
// killed. `ready`, when given, is called with the child's id before the
// child may run the tool; the child runs it only after `ready` succeeded,
// and never when the program dies before that.
base::Result<pid_t> StartTool(
    const std::vector<const char*>& argv, int input, int null_out,
    int alarm_seconds,
    const std::function<base::Status(pid_t)>& ready = nullptr) {
  int report[2];  // the exec failure's errno; closed by a successful exec
  if (::pipe2(report, O_CLOEXEC) != 0) return posix::LastError();
  Fd report_read(report[0]), report_write(report[1]);
  int gate[2] = {-1, -1};  // one byte lets the child go on
  if (ready && ::pipe2(gate, O_CLOEXEC) != 0) return posix::LastError();
  Fd gate_read(gate[0]), gate_write(gate[1]);
  pid_t pid = ::fork();
  if (pid < 0) return posix::LastError();
  if (pid == 0) {
    // In the child, only calls that are safe after fork().
    ::setpgid(0, 0);
    if (ready) {
      ::close(gate[1]);
      char go = 0;
      if (posix::Retry([&] { return ::read(gate[0], &go, 1); }) != 1)
        ::_exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(input, STDIN_FILENO);
    ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_out, STDERR_FILENO);
    if (alarm_seconds > 0) ::alarm(alarm_seconds);
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  // Set here too, so that the group exists whichever runs first.
  ::setpgid(pid, pid);
  report_write.Close();
  gate_read.Close();
  if (ready) {
    base::Status may = ready(pid);
    char go = 1;
    if (may &&
        posix::Retry([&] { return ::write(gate_write.get(), &go, 1); }) != 1)
      may = posix::LastError();
    gate_write.Close();
    if (!may) {
      ::kill(-pid, SIGKILL);
      Reap(pid);
      return may;
    }
  }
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
base::Status FinishTool(pid_t pid, long long deadline_ms) {
  std::optional<bool> ended_well = WaitUntil(pid, deadline_ms);
  if (ended_well.value_or(false)) {
    Reap(pid);
    return {};
  }
  ::kill(-pid, SIGKILL);
  Reap(pid);
  return base::Status::Failed(ended_well ? ECHILD : ETIMEDOUT);
}

// Runs one tool on the text in `input`, from its start to its exit.
base::Status RunTool(const std::vector<const char*>& argv, int input,
                     int null_out, long long deadline_ms) {
  // A little later than the program's own bound, which stops the group.
  base::Result<pid_t> pid =
      StartTool(argv, input, null_out, kHandOffSeconds + 2);
  if (!pid) return pid.status();
  return FinishTool(*pid, deadline_ms);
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
constexpr char kGo = 'g';    // the whole text is in the pipe
constexpr char kDone = 'd';  // the tool's end has been seen to

// A tool started while the snippets are still being made, so that its
// start-up (connecting to the display) overlaps them, with the text to come
// through a pipe. A tool that read an end of input before the whole text
// was there would take an empty or partial clipboard, so the pipe has a
// second writer, a guard process, that closes its end only when told the
// text is complete. If the program dies before that, whatever the signal,
// the guard sees its control pipe end and kills the tool, which then never
// sees an end of input. After that, the guard bounds the tool on its own
// should the program die while the tool takes the text.
class GuardedTool {
 public:
  // Starts `argv` and its guard; fails when either cannot be started. The
  // guard is there before the tool runs.
  static base::Result<std::unique_ptr<GuardedTool>> Start(
      const std::vector<const char*>& argv, int null_out) {
    int text[2], control[2];
    if (::pipe2(text, O_CLOEXEC) != 0) return posix::LastError();
    Fd text_read(text[0]), text_write(text[1]);
    if (::pipe2(control, O_CLOEXEC) != 0) return posix::LastError();
    Fd control_read(control[0]), control_write(control[1]);
    base::Result<Fd> input = AboveStandard(std::move(text_read));
    if (!input) return input.status();
    pid_t guard = -1;
    auto start_guard = [&](pid_t tool) -> base::Status {
    // The guard waits on the tool through a process descriptor (Linux
    // 5.3); without one the tool is not started ahead.
#ifdef SYS_pidfd_open
      Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, tool, 0)));
#else
      Fd pidfd;
#endif
      if (!pidfd.valid()) return base::Status::Failed(ENOSYS);
      guard = ::fork();
      if (guard < 0) return posix::LastError();
      if (guard == 0)
        Guard(tool, pidfd.get(), control_read.get(), text_write.get(),
              null_out);
      return {};
    };
    base::Result<pid_t> pid =
        StartTool(argv, input->get(), null_out, 0, start_guard);
    if (!pid) {
      // A guard already made stops on the control pipe's end.
      control_write.Close();
      if (guard > 0) Reap(guard);
      return pid.status();
    }
    auto tool = std::unique_ptr<GuardedTool>(new GuardedTool());
    tool->pid_ = *pid;
    tool->guard_ = guard;
    tool->text_ = std::move(text_write);
    tool->control_ = std::move(control_write);
    return tool;
  }

  GuardedTool(const GuardedTool&) = delete;
  GuardedTool& operator=(const GuardedTool&) = delete;
  // A tool never given the whole text is killed by its guard.
  ~GuardedTool() {
    text_.Close();
    control_.Close();
    if (pid_ > 0) Reap(pid_);
    if (guard_ > 0) Reap(guard_);
  }

  // Hands `text` over and waits for the tool's end, until `deadline_ms`.
  base::Status Finish(std::string_view text, long long deadline_ms) {
    base::Status written = Write(text, deadline_ms);
    if (written) {
      written = Tell(kGo);
      text_.Close();
    }
    if (!written) {
      // The guard kills the tool when the control pipe ends unannounced.
      control_.Close();
      Reap(std::exchange(guard_, -1));
      FinishTool(std::exchange(pid_, -1), 0);
      return written;
    }
    base::Status finished = FinishTool(std::exchange(pid_, -1), deadline_ms);
    (void)Tell(kDone);
    control_.Close();
    Reap(std::exchange(guard_, -1));
    return finished;
  }

 private:
  GuardedTool() = default;

  // The guard process, after fork(): only calls that are safe there.
  [[noreturn]] static void Guard(pid_t tool, int pidfd, int control_read,
                                 int text_write, int null_out) {
    // In the tool's process group, so that the signals of a terminal reach
    // it only through the program's end.
    ::setpgid(0, tool);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    ::dup2(null_out, STDIN_FILENO);
    ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_out, STDERR_FILENO);
    // Nothing else of the program's stays open here: not the other ends of
    // its pipes, nor its caller's.
    int keep[3] = {pidfd, control_read, text_write};
    std::sort(keep, keep + 3);
    int from = STDERR_FILENO + 1;
    for (int fd : keep) {
      CloseRange(from, fd - 1);
      from = fd + 1;
    }
    CloseRange(from, -1);
    char said = 0;
    if (posix::Retry([&] { return ::read(control_read, &said, 1); }) != 1 ||
        said != kGo) {
      ::kill(-tool, SIGKILL);  // this process too, with the pipe's end
      ::_exit(0);
    }
    ::close(text_write);
    // Now the tool has the whole text; should the program die, the tool
    // gets the program's bound from here.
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
        if (posix::Retry([&] { return ::read(control_read, &said, 1); }) == 1 &&
            said == kDone)
          ::_exit(0);
        watch[0].fd = -1;  // the program died: only the tool is watched
      }
    }
    pollfd ended = {pidfd, POLLIN, 0};
    if (::poll(&ended, 1, 0) == 0) ::kill(-tool, SIGKILL);
    ::_exit(0);
  }

  base::Status Tell(char what) {
    ssize_t n = posix::Retry([&] { return ::write(control_.get(), &what, 1); });
    return n == 1 ? base::Status() : posix::LastError();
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
    // Desktop clipboards carry UTF-8 text.
    std::string utf8 = text;
    if (std::string codeset = posix::LocaleCodeset(); codeset != "UTF-8") {
      if (auto converted = posix::Convert(text, codeset.c_str(), "UTF-8"))
        utf8 = *converted;
    }
    const auto tools = ClipboardTools();
    std::size_t next = 0;
    // No display at all: nothing to connect to.
    base::Status outcome = base::Status::Failed(ENXIO);
    if (std::unique_ptr<GuardedTool> early = std::move(early_)) {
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
      outcome = RunTool(tools[next], input->get(), null_out->get(), deadline);
      // A tool that is missing or fails (a display that is not there) gives
      // way to the next one.
      if (outcome || outcome.error() == ETIMEDOUT) return outcome;
    }
    return outcome;
  }

 private:
  static base::Result<Fd> NullOut() {
    base::Result<Fd> null_out = posix::Open("/dev/null", O_RDWR);
    if (!null_out) return null_out;
    return AboveStandard(std::move(*null_out));
  }

  bool prepared_ = false;
  std::unique_ptr<GuardedTool> early_;
  std::size_t early_index_ = 0;
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
