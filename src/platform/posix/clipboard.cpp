// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11, each started only once the whole text
// is there for it to read, all of them together bounded in time, a tool that
// fails or hangs stopped with every process it started (POSIX).
#include "platform/clipboard.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/child.h"
#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

using posix::Clock;
using posix::Ending;
using posix::Fd;
using posix::System;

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
      const std::string file = posix::FindOnPath(tried.name);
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
        posix::StartTool(file, tool.argv.data(), input->get(), null_out,
                         errors.valid() ? errors.get() : null_out);
    if (!pid) return pid.status();
    std::optional<Ending> ending = posix::WaitUntil(*pid, deadline);
    if (ending && ending->well) {
      posix::Reap(*pid);
      return {};
    }
    System().kill(-*pid, SIGKILL);
    posix::Reap(*pid);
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
