// The tools the backend starts as child processes (POSIX).
#include "platform/posix/child.h"

#include <linux/close_range.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/posix/syscall.h"

extern char** environ;

namespace tagclip::platform::posix {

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

base::Result<pid_t> StartTool(const std::string& file, const char* const* argv,
                              int input, int output, int errors) {
  int report[2];  // the exec failure's errno; closed by a successful exec
  if (System().pipe2(report, O_CLOEXEC) != 0) return LastError();
  Fd report_read(report[0]), report_write(report[1]);
  const pid_t parent = System().getpid();
  const pid_t pid = System().fork();
  if (pid < 0) return LastError();
  if (pid == 0) {
    // In the child, only calls that are safe after fork().
    System().setpgid(0, 0);
    System().prctl_death_signal(SIGKILL);
    if (System().getppid() != parent) System().exit_child(127);
    System().signal(SIGPIPE, SIG_DFL);  // ignored by the program
    System().dup2(input, STDIN_FILENO);
    System().dup2(output, STDOUT_FILENO);
    System().dup2(errors, STDERR_FILENO);
    System().close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    System().execve(file.c_str(), const_cast<char* const*>(argv), environ);
    int error = errno;
    (void)!System().write(report[1], &error, sizeof error);
    System().exit_child(127);
  }
  // Set here too, so that the group exists whichever runs first.
  System().setpgid(pid, pid);
  report_write.Close();
  int error = 0;
  ssize_t got = Retry(
      [&] { return System().read(report_read.get(), &error, sizeof error); });
  if (got == static_cast<ssize_t>(sizeof error)) {
    Reap(pid);  // it ends at once, having run nothing
    return base::Status::Failed(error, error == ENOMEM);
  }
  return pid;
}

}  // namespace tagclip::platform::posix
