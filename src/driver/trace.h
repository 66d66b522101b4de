// The trace a user asks for with TAGCLIP_TRACE=1: where the settings file
// was read and whether it was written, what became of each argument, and
// which tools were offered the clipboard text and what became of it; one line
// each on standard error, the names with their control characters escaped
// (portable).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "imaging/picture_size.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/locale.h"
#include "settings/settings.h"

namespace tagclip::driver {

// Writes nothing unless the console says the user asked for it.
class Trace {
 public:
  explicit Trace(platform::Console& console)
      : console_(console), on_(console.Tracing()) {}

  bool on() const { return on_; }
  // The paths told from now on are in `encoding`; the lines stay in the
  // bytes of `locale`, the platform's own.
  void UsePaths(text::Encoding encoding, const platform::Locale& locale) {
    encoding_ = encoding;
    locale_ = &locale;
  }

  void SettingsFile(const settings::SettingsFileReport& report);
  // An argument the existence test turned away: nothing found there, or no
  // plain file.
  void Missing(const std::string& path, const base::Status& status);
  void NoPlainFile(const std::string& path, bool folder);
  void NoKind(const std::string& path, const std::string& extension);
  // What the measurement of a file found, and the outcome of its open,
  // which tells why it found 0 by 0.
  struct Measured {
    imaging::ImageSize size;
    std::optional<double> duration;
    base::Status opened;
  };
  // A file of the kind `section`; `measured` for one the kind measures,
  // `what` ("picture", "video") for a kind whose files are all meant to be
  // measured, so that 0 by 0 is told as a fault of the file.
  void Taken(const std::string& path, std::string_view section,
             const Measured* measured = nullptr, const char* what = nullptr);
  // A file whose template shows #PATH_URL# and that no site root holds;
  // `no_roots` when the settings name none.
  void OutsideRoots(const std::string& path, bool no_roots);
  // A file taken whose path is not the UTF-8 the program's text is: it
  // shows as it is only in the URL forms.
  void NotUtf8(const std::string& path);
  // A line for each tool that was passed over or did not take the text, in
  // the order tried, then the outcome.
  void Clipboard(std::size_t snippets, std::size_t bytes,
                 const std::vector<platform::ClipboardTool>& tools,
                 const base::Status& put);
  void NoSnippet();

 private:
  void Line(std::string text);
  // `text`, in the locale's bytes, with what a terminal could act on
  // escaped.
  std::string Escaped(std::string_view text) const;
  std::string Quoted(const std::string& path) const;
  // " (error N: the system's words)", or "" without a number.
  std::string Error(const base::Status& status) const;

  platform::Console& console_;
  bool on_;
  text::Encoding encoding_ = text::Encoding::kCodePage;
  const platform::Locale* locale_ = nullptr;
};

}  // namespace tagclip::driver
