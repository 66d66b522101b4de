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
#include "platform/posix/syscall.h"

extern char** environ;

namespace tagclip::platform {
namespace {

using posix::Fd;

bool HasVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// A clipboard tool started without a shell, waiting for the text on its
// standard input, its output thrown away: a tool that stays behind to serve
// the selection must not hold the caller's pipes open.
class Tool {
 public:
  // Starts the tool; ENOENT when it is not installed.
  base::Status Spawn(const std::vector<const char*>& argv) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return posix::LastError();
    Fd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
    base::Result<Fd> null_fd = posix::Open("/dev/null", O_WRONLY);
    if (!null_fd) return null_fd.status();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, read_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_fd->get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null_fd->get(), STDERR_FILENO);
    // SIGPIPE is ignored in this process; an ignored signal is inherited.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    int rc = posix_spawnp(&pid_, argv[0], &actions, &attr,
                          const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      pid_ = -1;
      return base::Status::Failed(rc, rc == ENOMEM);
    }
    write_end_ = std::move(write_end);
    return {};
  }

  // Hands `text` over; fails unless the tool took it and ended well (a tool
  // that ends otherwise gives ECHILD).
  base::Status Finish(const std::string& text) {
    Fd write_end = std::move(write_end_);
    base::Status written = posix::WriteAll(write_end.get(), text);
    write_end.Close();
    int status = Wait();
    if (!written) return written;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return base::Status::Failed(ECHILD);
    return {};
  }

  Tool() = default;
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;
  // A tool never given the text is stopped before it reads an empty input,
  // which would empty the clipboard.
  ~Tool() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait();
    }
  }

 private:
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

  pid_t pid_ = -1;
  Fd write_end_;
};

class PosixClipboard final : public Clipboard {
 public:
  PosixClipboard() { std::signal(SIGPIPE, SIG_IGN); }

  // The tool is started ahead, so that its start-up (connecting to the
  // display) overlaps the rest of the run.
  void Prepare() override {
    if (!tool_) tool_ = StartTool();
  }

  base::Status PutText(const std::string& text) override {
    Prepare();
    std::unique_ptr<Tool> tool = std::move(tool_);
    if (!tool) return started_;
    // Desktop clipboards carry UTF-8 text.
    std::string utf8 = text;
    if (std::string codeset = posix::LocaleCodeset(); codeset != "UTF-8") {
      if (auto converted = posix::Convert(text, codeset.c_str(), "UTF-8"))
        utf8 = *converted;
    }
    return tool->Finish(utf8);
  }

  std::string Taker() const override { return taker_; }

 private:
  // wl-copy on Wayland, else xclip or xsel on X11, the first one installed.
  // Without one, `started_` tells why.
  std::unique_ptr<Tool> StartTool() {
    std::vector<std::vector<const char*>> tools;
    if (HasVariable("WAYLAND_DISPLAY"))
      tools.push_back(
          {"wl-copy", "--type", "text/plain;charset=utf-8", nullptr});
    if (HasVariable("DISPLAY")) {
      tools.push_back({"xclip", "-selection", "clipboard", "-in", nullptr});
      tools.push_back({"xsel", "--clipboard", "--input", nullptr});
    }
    // No display at all: nothing to connect to.
    started_ = base::Status::Failed(ENXIO);
    for (const auto& argv : tools) {
      auto tool = std::make_unique<Tool>();
      taker_ = argv[0];
      started_ = tool->Spawn(argv);
      if (started_) return tool;
      if (started_.error() != ENOENT) return nullptr;
    }
    return nullptr;
  }

  std::unique_ptr<Tool> tool_;
  base::Status started_;
  std::string taker_;  // the last tool tried, none without a display
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
