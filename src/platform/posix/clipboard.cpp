// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11, handed the whole text at once and
// given a few seconds to take it (POSIX).
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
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

// The text in an anonymous file that the tool reads as its standard input.
// The tool starts only when all of it is there: a run killed at any moment
// hands over either nothing or the whole text, never a part, and a tool
// that does not read cannot make the program wait.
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

// Runs one tool with `input` as its standard input and its output thrown
// away (a tool that stays behind to serve the selection must not hold the
// caller's pipes open). ENOENT when it is not installed, ECHILD when it
// ended otherwise than well, ETIMEDOUT when it did not end in time: then it
// is stopped, with every process of its group.
base::Status RunTool(const std::vector<const char*>& argv, int input,
                     int null_out, long long deadline_ms) {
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
    // A bound of its own that outlives this program: alarms stay across
    // exec, so a tool that hangs ends even when the program was killed. A
    // little later than the program's own, which stops the whole group.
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
  std::optional<bool> ended_well = WaitUntil(pid, deadline_ms);
  if (ended_well.value_or(false)) {
    Reap(pid);
    return {};
  }
  // A tool that failed or hangs is stopped with whatever it started; one
  // that ended well may have left a process behind to serve the text.
  ::kill(-pid, SIGKILL);
  Reap(pid);
  return base::Status::Failed(ended_well ? ECHILD : ETIMEDOUT);
}

class PosixClipboard final : public Clipboard {
 public:
  // No tool is started ahead of the text: one that read an empty input
  // when the program died would empty the clipboard.
  base::Status PutText(const std::string& text) override {
    const long long deadline = NowMs() + 1000 * kHandOffSeconds;
    // Desktop clipboards carry UTF-8 text.
    std::string utf8 = text;
    if (std::string codeset = posix::LocaleCodeset(); codeset != "UTF-8") {
      if (auto converted = posix::Convert(text, codeset.c_str(), "UTF-8"))
        utf8 = *converted;
    }
    base::Result<Fd> input = TextFile(utf8);
    if (!input) return input.status();
    base::Result<Fd> null_out = posix::Open("/dev/null", O_WRONLY);
    if (null_out) null_out = AboveStandard(std::move(*null_out));
    if (!null_out) return null_out.status();

    // No display at all: nothing to connect to.
    base::Status outcome = base::Status::Failed(ENXIO);
    for (const std::vector<const char*>& tool : ClipboardTools()) {
      if (NowMs() >= deadline) return base::Status::Failed(ETIMEDOUT);
      if (::lseek(input->get(), 0, SEEK_SET) != 0) return posix::LastError();
      outcome = RunTool(tool, input->get(), null_out->get(), deadline);
      if (outcome || outcome.error() == ETIMEDOUT) return outcome;
      // The next tool is tried after one that is not installed, or that
      // failed before it read any of the text (a display that is not
      // there); one that took the text and failed has the last word.
      if (outcome.error() == ECHILD && ::lseek(input->get(), 0, SEEK_CUR) != 0)
        return outcome;
    }
    return outcome;
  }
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
