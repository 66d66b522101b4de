// The tools the backend starts as child processes (POSIX).
#include "platform/posix/child.h"

#include <fcntl.h>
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

std::string FindOnPath(const std::string& name,
                       std::vector<PathSkip>& skipped) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    std::size_t end = std::min(folders.find(':'), folders.size());
    std::string folder(folders.substr(0, end));
    if (folder.empty()) {
      skipped.push_back({folder, "empty: the working folder's"});
    } else if (folder[0] != '/') {
      skipped.push_back({folder, "relative: the working folder's"});
    } else {
      std::string file = folder + "/" + name;
      struct stat st;
      if (System().stat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
          skipped.push_back(
              {file, S_ISDIR(st.st_mode) ? "a folder" : "not a plain file"});
        else if (System().access(file.c_str(), X_OK) == 0)
          return file;
      }
    }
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

void StopTool(pid_t pid) {
  System().kill(-pid, SIGKILL);
  Reap(pid);
}

namespace {

// What the child is to do, and the error it leaves where it could not.
struct ChildPlan {
  const char* file;
  char* const* argv;
  int input, output, errors, held;
  pid_t parent;
  int error = 0;
};

// The child, on a stack of its own in the caller's memory, the caller held
// until the tool runs or this ends: so only calls that change nothing of the
// caller's (its descriptors, its signal dispositions and its process group
// are the child's own), each the real function, never a test's hook, and
// the error left in the plan.
int StartChild(void* argument) {
  ChildPlan& plan = *static_cast<ChildPlan*>(argument);
  System().setpgid.real()(0, 0);
  System().prctl_death_signal.real()(SIGKILL);
  if (System().getppid.real()() != plan.parent) System().exit_child.real()(127);
  System().signal.real()(SIGPIPE, SIG_DFL);  // ignored by the program
  System().dup2.real()(plan.input, STDIN_FILENO);
  System().dup2.real()(plan.output, STDOUT_FILENO);
  System().dup2.real()(plan.errors, STDERR_FILENO);
  constexpr int kHeld = STDERR_FILENO + 1;
  if (plan.held == kHeld)
    System().fcntl.real()(kHeld, F_SETFD, 0);  // dup2 onto itself keeps CLOEXEC
  else if (plan.held >= 0)
    System().dup2.real()(plan.held, kHeld);
  System().close_range.real()(plan.held >= 0 ? kHeld + 1 : kHeld, ~0U,
                              CLOSE_RANGE_CLOEXEC);
  System().execve.real()(plan.file, plan.argv, environ);
  plan.error = errno;
  System().exit_child.real()(127);
  return 127;
}

}  // namespace

base::Result<pid_t> StartTool(const std::string& file, const char* const* argv,
                              int input, int output, int errors, int held) {
  ChildPlan plan{file.c_str(),
                 const_cast<char* const*>(argv),
                 input,
                 output,
                 errors,
                 held,
                 System().getpid()};
  // Shared with the child as a vfork()ed one would be, and so without a
  // pipe to tell an exec failure by: a run short of descriptors can still
  // start its tools.
  alignas(64) char stack[32768];
  const pid_t pid =
      System().clone_vfork(StartChild, stack + sizeof stack, &plan);
  if (pid < 0) return LastError();
  if (plan.error != 0) {
    Reap(pid);  // it has ended, having run nothing
    return base::Status::Failed(plan.error, plan.error == ENOMEM);
  }
  return pid;
}

}  // namespace tagclip::platform::posix
