// Standard output, for the failure report, and standard error, for the
// trace; started by a launcher that asked for it (TAGCLIP_NOTIFY=1), a
// desktop notification of the report too, through notify-send (POSIX).
#include "platform/console.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/child.h"
#include "platform/posix/convert.h"
#include "platform/posix/syscall.h"
#include "text/terminal.h"
#include "text/utf8.h"

namespace tagclip::platform {
namespace {

// A variable set to anything but "" or "0".
bool Asked(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// notify-send is given this long to hand the notification over; past it, it
// is stopped, and nothing else changes.
constexpr std::chrono::seconds kNotifyTime{3};

// Whether a session bus is there to reach: without one, the client would
// start a bus of its own for the display (dbus-launch), which would stay.
bool HasSessionBus() {
  if (Asked("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st;
  return posix::System().stat((std::string(runtime) + "/bus").c_str(), &st) ==
             0 &&
         S_ISSOCK(st.st_mode);
}

// The body of a notification is markup: "&", "<" and ">" as entities. D-Bus
// carries UTF-8 only, so a byte outside a valid sequence (a name that is
// not UTF-8) becomes U+FFFD.
std::string NotificationBody(std::string_view text) {
  std::string body;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = text::Utf8SequenceLength(text, i);
    if (n == 0) {
      body += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    switch (text[i]) {
      case '&':
        body += "&amp;";
        break;
      case '<':
        body += "&lt;";
        break;
      case '>':
        body += "&gt;";
        break;
      default:
        body.append(text.substr(i, n));
    }
    i += n;
  }
  return body;
}

// Shows `text` in a desktop notification (org.freedesktop.Notifications)
// through notify-send, its argument vector passed as it is, and waits for
// it at most kNotifyTime. No client, no session bus or no notification
// service: nothing is shown, and nothing is said; the PATH entries passed
// over in looking for the client are added to `skipped`.
void Notify(std::string_view title, std::string_view text, bool failure,
            std::vector<PathSkip>& skipped) {
  if (!HasSessionBus()) return;
  const std::string summary = NotificationBody(title);
  const std::string body = NotificationBody(text);
  // Normal urgency, also for a failure: the notification goes away by
  // itself, as the desktop's others do.
  std::vector<const char*> argv = {
      "notify-send",
      "--app-name=tagclip",
      failure ? "--icon=dialog-error" : "--icon=tagclip",
      "--urgency=normal",
      "--",
      summary.c_str(),
      body.c_str(),
      nullptr};
  const std::string file = posix::FindOnPath(argv[0], skipped);
  if (file.empty()) return;
  // Nothing of the program's streams.
  base::Result<posix::Fd> null = posix::Open("/dev/null", O_RDWR);
  if (!null) return;
  base::Result<pid_t> pid = posix::StartTool(file, argv.data(), null->get(),
                                             null->get(), null->get());
  if (!pid) return;
  if (posix::WaitUntil(*pid, posix::Clock::now() + kNotifyTime))
    posix::Reap(*pid);
  else
    posix::StopTool(*pid);
}

class PosixConsole final : public Console {
 public:
  PosixConsole()
      : tracing_(Asked("TAGCLIP_TRACE")), notify_(Asked("TAGCLIP_NOTIFY")) {}

  std::string_view LineBreak() const override { return "\n"; }

  void WriteOut(std::string_view bytes) override {
    // A closed or full standard output leaves nowhere to tell it.
    posix::WriteAll(STDOUT_FILENO, bytes);
    if (notify_) shown_.append(bytes);
  }

  void Flush() override { Show(true); }
  bool Unattended() const override { return notify_; }
  void FlushNote() override { Show(false); }

  bool ShowNotice(const Notice& notice, NoticeKind kind) override {
    if (!notify_) return false;
    shown_.clear();
    NotifyTraced(notice.title, notice.body, kind != NoticeKind::kNote);
    return false;
  }

  bool Tracing() const override { return tracing_; }

  void WriteTrace(std::string_view line) override {
    std::string bytes(line);
    bytes += '\n';
    posix::WriteAll(STDERR_FILENO, bytes);
  }

  std::string ErrorText(int error) const override {
    return std::strerror(error);
  }

 private:
  // What was written since the last time, in a notification, without the
  // line breaks at its end.
  void Show(bool failure) {
    while (shown_.ends_with('\n')) shown_.pop_back();
    // The help and the note are in the code set of the locale, set after
    // the console was made; D-Bus carries UTF-8.
    if (!shown_.empty())
      NotifyTraced("tagclip",
                   posix::LinesInUtf8(shown_, posix::LocaleCodeset().c_str()),
                   failure);
    shown_.clear();
  }

  // Notify(), and in the trace the PATH entries it passed over.
  void NotifyTraced(std::string_view title, std::string_view text,
                    bool failure) {
    std::vector<PathSkip> skipped;
    Notify(title, text, failure, skipped);
    if (!tracing_) return;
    for (const PathSkip& skip : skipped)
      WriteTrace("tagclip: notification: notify-send: PATH entry \"" +
                 text::TerminalSafe(skip.entry, text::CodePage::Utf8()) +
                 "\" passed over: " + skip.why);
  }

  bool tracing_;
  bool notify_;
  std::string shown_;  // since the last Flush, when notifying
};

// Descriptors 0 to 2 made valid (/dev/null) where the program was started
// with them closed, as some launchers do: the files and pipes it opens
// would otherwise take their numbers, and its reports or a tool's standard
// streams would land in them.
void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (posix::System().fcntl(fd, F_GETFD, 0) >= 0 || errno != EBADF) continue;
    // Takes the lowest free number, which is `fd`; not close-on-exec.
    int null = posix::Retry(
        [] { return posix::System().open("/dev/null", O_RDWR, 0); });
    if (null >= 0 && null != fd) posix::System().close(null);
  }
}

}  // namespace

std::unique_ptr<Console> MakeConsole() {
  OpenStandardDescriptors();
  // A standard output or error whose reader has gone makes writes fail with
  // EPIPE instead of ending the program before its hand-off.
  posix::System().signal(SIGPIPE, SIG_IGN);
  return std::make_unique<PosixConsole>();
}

}  // namespace tagclip::platform
