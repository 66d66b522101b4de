// The desktop clipboard through the usual command-line tools: wl-copy on
// Wayland, else xclip or xsel on X11, each reading the text from a pipe
// whose end it sees only once the whole text is written, the first started
// while the files are examined, the hand-off bounded in time, a tool that
// fails or hangs stopped with every process it started (POSIX).
#include "platform/clipboard.h"

#include <sys/mman.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/child.h"
#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

using posix::Clock;
using posix::Ending;
using posix::Fd;
using posix::System;

// The hand-off, from the moment the text is whole to the last tool's end.
constexpr int kHandOffSeconds = 5;

// The bound in the trace's words.
std::string HandOffBound() {
  return "the hand-off's " + std::to_string(kHandOffSeconds) + " seconds";
}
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

// A message of one byte with room for one descriptor, as SCM_RIGHTS
// carries it.
struct DescriptorMessage {
  DescriptorMessage() {
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;

  char byte = 0;
  iovec data = {&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message = {};
};

// Sends `fd` over the socket `sender`: until it is received, the descriptor
// stays open in the receiving socket's queue.
base::Status SendDescriptor(int sender, int fd) {
  DescriptorMessage sent;
  cmsghdr* rights = CMSG_FIRSTHDR(&sent.message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof fd);
  std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
  if (posix::Retry([&] {
        return System().sendmsg(sender, &sent.message, MSG_NOSIGNAL);
      }) != 1)
    return posix::LastError();
  return {};
}

// Takes back what SendDescriptor sent into `receiver`'s queue and closes it.
base::Status DropSentDescriptor(int receiver) {
  DescriptorMessage got;
  if (posix::Retry([&] {
        return System().recvmsg(receiver, &got.message,
                                MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
      }) != 1)
    return posix::LastError();
  // A descriptor that did not fit was closed by the kernel.
  for (cmsghdr* c = CMSG_FIRSTHDR(&got.message); c != nullptr;
       c = CMSG_NXTHDR(&got.message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    Fd(fd).Close();
  }
  return {};
}

// Writes every byte into the non-blocking `fd` before `deadline`: ETIMEDOUT
// when the reader does not take them in time, EPIPE when it has gone.
base::Status WriteBefore(int fd, std::string_view bytes,
                         Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = posix::Retry(
        [&] { return System().write(fd, bytes.data(), bytes.size()); });
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN) return posix::LastError();
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return base::Status::Failed(ETIMEDOUT);
    pollfd writable = {fd, POLLOUT, 0};
    System().poll(&writable, 1, static_cast<int>(left.count()));
  }
  return {};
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

// One tool, started on a pipe to wait for the text. A second copy of the
// pipe's write end waits, unreceived, in the queue of a socket the tool holds
// as its descriptor 3 (tools never read it): the tool sees the end of its
// input only when the program, the text written, takes that copy back and
// closes both. Should the program die before, the copy keeps the input open
// and the tool is killed with the program (its parent-death signal), so a
// tool takes the whole text or nothing, however early it was started.
class StartedTool {
 public:
  StartedTool() = default;
  StartedTool(StartedTool&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        input_(std::move(other.input_)),
        holder_(std::move(other.holder_)),
        errors_(std::move(other.errors_)) {}
  StartedTool& operator=(StartedTool&&) = delete;
  ~StartedTool() { Stop(); }

  base::Status Start(const std::string& file, const Tool& tool) {
    int ends[2], pair[2];
    if (System().pipe2(ends, O_CLOEXEC) != 0) return posix::LastError();
    Fd read_end(ends[0]);
    input_ = Fd(ends[1]);
    if (System().socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0)
      return posix::LastError();
    Fd sender(pair[0]);
    holder_ = Fd(pair[1]);
    if (base::Status sent = SendDescriptor(sender.get(), input_.get()); !sent)
      return sent;
    sender.Close();
    // A tool that does not read cannot make the program wait past the
    // hand-off's end.
    if (System().fcntl(input_.get(), F_SETFL, O_NONBLOCK) != 0)
      return posix::LastError();
    // Room in the pipe for a large text at once, so that its writing does
    // not wait for the tool to read every 64 KiB; the pages are the
    // kernel's only as the text fills them. Refused (a lower system limit),
    // the text goes in as the tool reads it.
    System().fcntl(input_.get(), F_SETPIPE_SZ, 1 << 20);
    base::Result<Fd> null_out = posix::Open("/dev/null", O_RDWR);
    if (!null_out) return null_out.status();
    errors_ = Fd(System().memfd_create("tagclip-tool-errors", MFD_CLOEXEC));
    base::Result<pid_t> pid = posix::StartTool(
        file, tool.argv.data(), read_end.get(), null_out->get(),
        errors_.valid() ? errors_.get() : null_out->get(), holder_.get());
    if (!pid) return pid.status();
    pid_ = *pid;
    return {};
  }

  // Hands the whole text to the tool and waits for its end until
  // `deadline`; says in `ended` and `said` why a tool did not take it.
  base::Status HandOff(const std::string& text, Clock::time_point deadline,
                       std::string& ended, std::string& said) {
    base::Status written = WriteBefore(input_.get(), text, deadline);
    if (written) {
      input_.Close();
      written = DropSentDescriptor(holder_.get());
      holder_.Close();
    }
    // A tool that left its input before the end is waited for too, to tell
    // how it ended.
    const bool waited = written || written.error() == EPIPE;
    std::optional<Ending> ending;
    if (waited) ending = posix::WaitUntil(pid_, deadline);
    if (written && ending && ending->well) {
      posix::Reap(std::exchange(pid_, -1));
      return {};
    }
    Stop();
    said = FirstLine(errors_);
    if (written.error() == ETIMEDOUT || (waited && !ending)) {
      ended = "stopped: still running when " + HandOffBound() + " were up";
      return base::Status::Failed(ETIMEDOUT);
    }
    if (ending) {
      ended =
          ending->well ? "ended before it read the whole text" : ending->how;
      return base::Status::Failed(0);
    }
    return written;
  }

 private:
  // A tool not handed the text, or failing with it, is stopped with every
  // process of its group; one that took it may leave a process behind to
  // serve the text.
  void Stop() {
    if (pid_ > 0) posix::StopTool(std::exchange(pid_, -1));
  }

  pid_t pid_ = -1;
  Fd input_;   // the pipe's write end
  Fd holder_;  // the socket whose queue holds the write end's second copy
  Fd errors_;
};

// The program for `tool` when it can be tried: its display is there and it
// is on PATH. Otherwise ENXIO or ENOENT, and why in `tried`.
base::Result<std::string> Startable(const Tool& tool, ClipboardTool& tried) {
  if (!HasVariable(tool.display_variable)) {
    tried.no_display = true;
    tried.not_tried = std::string("no ") + tool.display_kind + " display (" +
                      tool.display_variable + " not set)";
    return base::Status::Failed(ENXIO);
  }
  std::string file = posix::FindOnPath(tool.argv[0], tried.skipped);
  if (file.empty()) {
    tried.not_installed = true;
    tried.not_tried = "not on PATH";
    return base::Status::Failed(ENOENT);
  }
  return file;
}

class PosixClipboard final : public Clipboard {
 public:
  // The first tool that can be tried is started now, to wait for the text
  // while the files are examined: its start-up then costs the run nothing.
  void Prepare() override {
    for (const Tool& tool : Tools()) {
      ClipboardTool unused;
      const base::Result<std::string> file = Startable(tool, unused);
      if (!file) continue;
      early_.emplace();
      if (early_->Start(*file, tool)) {
        early_tool_ = &tool;
      } else {
        early_.reset();  // started again when the text is there
      }
      return;
    }
  }

  base::Status PutText(const std::string& text) override {
    tried_.clear();
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(kHandOffSeconds);
    // No display at all: nothing to connect to.
    base::Status outcome = base::Status::Failed(ENXIO);
    for (const Tool& tool : Tools()) {
      ClipboardTool& tried = tried_.emplace_back();
      tried.name = tool.argv[0];
      const base::Result<std::string> file = Startable(tool, tried);
      if (!file) {
        if (file.status().error() == ENOENT) outcome = file.status();
        continue;
      }
      if (Clock::now() >= deadline) {
        tried.not_tried = "no time left of " + HandOffBound();
        outcome = base::Status::Failed(ETIMEDOUT);
        break;
      }
      std::optional<StartedTool> started =
          early_tool_ == &tool ? std::exchange(early_, std::nullopt)
                               : std::nullopt;
      base::Status status;
      if (!started) status = started.emplace().Start(*file, tool);
      if (status)
        status = started->HandOff(text, deadline, tried.ended, tried.said);
      outcome = tried.status = status;
      // A tool that fails (a display that is not there) gives way to the
      // next one; one that hangs has used up the time.
      if (outcome || outcome.error() == ETIMEDOUT || outcome.out_of_memory())
        break;
    }
    early_.reset();
    early_tool_ = nullptr;
    return outcome;
  }

  std::vector<ClipboardTool> ToolsTried() const override { return tried_; }

 private:
  std::vector<ClipboardTool> tried_;
  // The tool started before the text was there, and which one it is.
  std::optional<StartedTool> early_;
  const Tool* early_tool_ = nullptr;
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<PosixClipboard>();
}

}  // namespace tagclip::platform
