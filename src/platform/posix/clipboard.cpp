// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11, each started only once the whole text
// is there for it to read, all of them together bounded in time, a tool that
// fails or hangs stopped with every process it started (POSIX).
#include "platform/clipboard.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/syscall.h"

extern char** environ;

namespace tagclip::platform {
namespace {

using posix::Fd;
using posix::System;
using Clock = std::chrono::steady_clock;

// The whole hand-off, from the first tool's start to the last one's end.
constexpr int kHandOffSeconds = 5;
// Of a failing tool's standard error, the trace shows the start of the first
// line.
constexpr std::size_t kSaidAtMost = 300;

struct Tool {
  const char* display_variable;
  const char* display_kind;
  std::vector<const char*> argv;
};

// The tools to try, in order, each for the display it needs.
const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools = {
      {"WAYLAND_DISPLAY",
       "Wayland",
       {"wl-copy", "--type", "text/plain;charset=utf-8", nullptr}},
      {"DISPLAY", "X", {"xclip", "-selection", "clipboard", "-in", nullptr}},
      {"DISPLAY", "X", {"xsel", "--clipboard", "--input", nullptr}},
  };
  return tools;
}

bool HasVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// The file that `name` names on PATH, as execvp() would find it; empty when
// there is none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    std::size_t end = std::min(folders.find(':'), folders.size());
    std::string folder(folders.substr(0, end));
    std::string file = (folder.empty() ? "." : folder) + "/" + name;
    if (System().access(file.c_str(), X_OK) == 0) return file;
    if (end == folders.size()) return {};
    folders.remove_prefix(end + 1);
  }
}

// The text, whole, in a descriptor that a tool reads as its standard input:
// an anonymous file, or where none can be made a pipe that holds all of it.
// Either way the tool starts only when all of it is there, so it reads the
// whole text or nothing, and a tool that does not read cannot make the
// program wait.
base::Result<Fd> WholeText(const std::string& text) {
  Fd file(System().memfd_create("tagclip-clipboard", MFD_CLOEXEC));
  if (file.valid()) {
    if (base::Status written = posix::WriteAll(file.get(), text); !written)
      return written;
    if (System().lseek(file.get(), 0, SEEK_SET) != 0) return posix::LastError();
    return file;
  }
  base::Status no_file = posix::LastError();
  int ends[2];
  if (no_file.out_of_memory() || System().pipe2(ends, O_CLOEXEC) != 0)
    return no_file;
  Fd read_end(ends[0]), write_end(ends[1]);
  // A pipe as large as the text where the system allows it (by default up to
  // 1 MiB); a text it cannot hold fails instead of blocking.
  if (System().fcntl(write_end.get(), F_SETFL, O_NONBLOCK) != 0) return no_file;
  if (text.size() > 4096 && text.size() <= 1u << 30)
    System().fcntl(write_end.get(), F_SETPIPE_SZ,
                   static_cast<int>(text.size()));
  if (!posix::WriteAll(write_end.get(), text)) return no_file;
  return read_end;
}

// The first line of what a tool wrote into `errors`, at most kSaidAtMost
// bytes of it.
std::string FirstLine(const Fd& errors) {
  if (!errors.valid()) return {};
  std::string said(kSaidAtMost, '\0');
  said.resize(
      posix::ReadAt(errors.get(), said.data(), said.size(), 0).value_or(0));
  said.resize(std::min(said.find('\n'), said.size()));
  if (!said.empty() && said.back() == '\r') said.pop_back();
  return said;
}

// How a tool ended, as waitid() tells it.
struct Ending {
  bool well = false;
  std::string how;  // "exit status 1", "killed by signal 9"
};

// Waits until `pid` ends or `deadline` passes, leaving it to be reaped, so
// that its process group stays while the caller stops what else is in it.
// Nothing when it did not end in time.
std::optional<Ending> WaitUntil(pid_t pid, Clock::time_point deadline) {
  // Kernels before 5.3 have no process descriptor to wait on: then the wait
  // looks again every 2 ms.
  Fd pidfd(System().pidfd_open(pid, 0));
  for (;;) {
    siginfo_t info = {};
    if (System().waitid(P_PID, static_cast<id_t>(pid), &info,
                        WEXITED | WNOHANG | WNOWAIT) == 0) {
      if (info.si_pid == pid) {
        if (info.si_code == CLD_EXITED)
          return Ending{info.si_status == 0,
                        "exit status " + std::to_string(info.si_status)};
        return Ending{false,
                      "killed by signal " + std::to_string(info.si_status)};
      }
    } else if (errno != EINTR) {
      return Ending{false, "lost (error " + std::to_string(errno) + ")"};
    }
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ended = {pidfd.get(), POLLIN, 0};
    if (pidfd.valid())
      System().poll(&ended, 1, static_cast<int>(left.count()));
    else
      System().poll(nullptr, 0, 2);
  }
}

void Reap(pid_t pid) {
  siginfo_t info;
  while (System().waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 &&
         errno == EINTR) {
  }
}

// Starts the tool at `file` with `input` as its standard input, its output
// thrown away and its errors into `errors`, in a process group of its own.
// The tool is killed should the program die before it ends, and keeps
// nothing else of the program's, nor of its caller's, open: a tool that
// stays behind to serve the text holds no pipe of theirs.
base::Result<pid_t> StartTool(const std::string& file, const Tool& tool,
                              int input, int null_out, int errors) {
  int report[2];  // the exec failure's errno; closed by a successful exec
  if (System().pipe2(report, O_CLOEXEC) != 0) return posix::LastError();
  Fd report_read(report[0]), report_write(report[1]);
  const pid_t parent = System().getpid();
  const pid_t pid = System().fork();
  if (pid < 0) return posix::LastError();
  if (pid == 0) {
    // In the child, only calls that are safe after fork().
    System().setpgid(0, 0);
    System().prctl_death_signal(SIGKILL);
    if (System().getppid() != parent) System().exit_child(127);
    System().signal(SIGPIPE, SIG_DFL);  // ignored by the program
    System().dup2(input, STDIN_FILENO);
    System().dup2(null_out, STDOUT_FILENO);
    System().dup2(errors, STDERR_FILENO);
    System().close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    System().execve(file.c_str(), const_cast<char* const*>(tool.argv.data()),
                    environ);
    int error = errno;
    (void)!System().write(report[1], &error, sizeof error);
    System().exit_child(127);
  }
  // Set here too, so that the group exists whichever runs first.
  System().setpgid(pid, pid);
  report_write.Close();
  int error = 0;
  ssize_t got = posix::Retry(
      [&] { return System().read(report_read.get(), &error, sizeof error); });
  if (got == static_cast<ssize_t>(sizeof error)) {
    Reap(pid);  // it ends at once, having run nothing
    return base::Status::Failed(error, error == ENOMEM);
  }
  return pid;
}

class PosixClipboard final : public Clipboard {
 public:
  base::Status PutText(const std::string& text) override {
    tried_.clear();
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(kHandOffSeconds);
    base::Result<Fd> null_out = posix::Open("/dev/null", O_RDWR);
    if (!null_out) return null_out.status();
    // No display at all: nothing to connect to.
    base::Status outcome = base::Status::Failed(ENXIO);
    for (const Tool& tool : Tools()) {
      ClipboardTool& tried = tried_.emplace_back();
      tried.name = tool.argv[0];
      if (!HasVariable(tool.display_variable)) {
        tried.not_tried = std::string("no ") + tool.display_kind +
                          " display (" + tool.display_variable + " not set)";
        continue;
      }
      const std::string file = FindOnPath(tried.name);
      if (file.empty()) {
        tried.not_tried = "not on PATH";
        outcome = base::Status::Failed(ENOENT);
        continue;
      }
      if (Clock::now() >= deadline) {
        tried.not_tried = "no time left of the hand-off's 5 seconds";
        return base::Status::Failed(ETIMEDOUT);
      }
      outcome = tried.status = Run(file, tool, text, null_out->get(), deadline,
                                   tried.ended, tried.said);
      // A tool that fails (a display that is not there) gives way to the
      // next one; one that hangs has used up the time.
      if (outcome || outcome.error() == ETIMEDOUT || outcome.out_of_memory())
        return outcome;
    }
    return outcome;
  }

  std::vector<ClipboardTool> ToolsTried() const override { return tried_; }

 private:
  // Hands the whole text to one tool and waits for its end until
  // `deadline`. A tool that failed or hangs is stopped with every process of
  // its group; one that ended well may have left a process behind to serve
  // the text.
  static base::Status Run(const std::string& file, const Tool& tool,
                          const std::string& text, int null_out,
                          Clock::time_point deadline, std::string& ended,
                          std::string& said) {
    base::Result<Fd> input = WholeText(text);
    if (!input) return input.status();
    Fd errors(System().memfd_create("tagclip-tool-errors", MFD_CLOEXEC));
    base::Result<pid_t> pid =
        StartTool(file, tool, input->get(), null_out,
                  errors.valid() ? errors.get() : null_out);
    if (!pid) return pid.status();
    std::optional<Ending> ending = WaitUntil(*pid, deadline);
    if (ending && ending->well) {
      Reap(*pid);
      return {};
    }
    System().kill(-*pid, SIGKILL);
    Reap(*pid);
    said = FirstLine(errors);
    if (!ending) {
      ended = "stopped: still running when the hand-off's 5 seconds were up";
      return base::Status::Failed(ETIMEDOUT);
    }
    ended = ending->how;
    return base::Status::Failed(0);
  }

  std::vector<ClipboardTool> tried_;
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
