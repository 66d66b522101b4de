// The notices of a run that copied nothing, from what the run learnt
// (portable).
#include "driver/notices.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tagclip::driver {
namespace {

namespace messages = text::messages;

// The system's words for an error number, in UTF-8; its number where it has
// none.
std::string ErrorWords(const platform::Locale& locale,
                       const platform::Console& console, int error) {
  // The console's words are converted before the test, so an error without words leaves an empty
  // string and gives, say, "error 5".
  std::string words = locale.ToUtf8(console.ErrorText(error));
  return words.empty() ? "error " + std::to_string(error) : words;
}

// The locale is a pointer because memory can run out before one is made; null then gives the
// English title, which needs no conversion.
platform::Notice Titled(const platform::Locale* locale, std::string body) {
  return {locale ? Say(*locale, messages::kNothingCopied)
                 : std::string(messages::kNothingCopied.english),
          std::move(body)};
}

// "<label><count><after>", and the extensions.
std::string CountLine(const platform::Locale& locale,
                      const text::Message& label, std::size_t count) {
  // No line break is added here: the caller ends the line, or first puts the extensions after the
  // count.
  return Say(locale, label) + std::to_string(count) +
         Say(locale, messages::kCountAfter);
}

}  // namespace

// The Japanese text is stored in CP932 and goes through the locale's UTF-8 view, so that it can be
// joined with paths and tool output already in UTF-8. The English text is returned as it is.
std::string Say(const platform::Locale& locale, const text::Message& message) {
  if (!locale.SpeaksJapanese()) return std::string(message.english);
  return locale.ForText(text::Encoding::kUtf8).FromCp932(message.cp932);
}

// The causes are tried from the most telling to the least: an empty tool list means the system's
// own clipboard, then come tools that failed, then a missing display, and a missing tool is what
// remains. `put` and `held` count only in the first case.
platform::Notice ClipboardNotice(
    const platform::Locale& locale, const platform::Console& console,
    const std::vector<platform::ClipboardTool>& tools, const base::Status& put,
    bool held) {
  std::string body;
  if (tools.empty()) {
    // The system's own clipboard.
    if (held)
      return Titled(&locale, Say(locale, messages::kClipboardHeld) + "\n" +
                                 Say(locale, messages::kClipboardHeldTodo));
    return Titled(&locale, Say(locale, messages::kClipboardRefused) +
                               ErrorWords(locale, console, put.error()) + "\n" +
                               Say(locale, messages::kClipboardRefusedTodo));
  }
  // Each tool that was started and failed, in its own words.
  for (const platform::ClipboardTool& tool : tools) {
    // A tool that was passed over has its reason in `not_tried`, and its status says nothing about
    // a start.
    if (!tool.not_tried.empty() || tool.status) continue;
    body += tool.name;
    // An empty `ended` marks a tool that never started, so only the error number can explain it.
    // Otherwise its own output is preferred, and how it ended stands in when it said nothing.
    if (tool.ended.empty())
      body += Say(locale, messages::kToolNotStarted) +
              ErrorWords(locale, console, tool.status.error());
    else
      body += Say(locale, messages::kToolFailed) +
              (tool.said.empty() ? tool.ended : tool.said);
    body += "\n";
  }
  if (!body.empty())
    return Titled(&locale, body + Say(locale, messages::kToolFailedTodo));
  // all_of is true for an empty list, but that case has returned above.
  const bool no_display = std::all_of(
      tools.begin(), tools.end(),
      [](const platform::ClipboardTool& t) { return t.no_display; });
  if (no_display)
    return Titled(&locale, Say(locale, messages::kNoDisplay) + "\n" +
                               Say(locale, messages::kNoDisplayTodo));
  // Every tool for the display there is, missing.
  return Titled(&locale, Say(locale, messages::kNoTool) + "\n" +
                             Say(locale, messages::kNoToolTodo));
}

// Building these strings can itself throw std::bad_alloc; ReportFailure catches that and reports
// without a notice.
platform::Notice MemoryNotice(const platform::Locale* locale) {
  if (locale == nullptr)
    return Titled(nullptr, std::string(messages::kOutOfMemory.english) + "\n" +
                               std::string(messages::kOutOfMemoryTodo.english));
  return Titled(locale, Say(*locale, messages::kOutOfMemory) + "\n" +
                            Say(*locale, messages::kOutOfMemoryTodo));
}

void NothingMade::AddNoKind(std::string extension) {
  ++no_kind;
  // As a kind's list would hold it: the kinds take extensions whatever
  // their case. Only ASCII letters change, which no multi-byte character
  // holds in UTF-8.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // "TXT" and then "txt" count two files but list one extension. An empty extension is kept too,
  // and is put into words when the notice is made.
  if (std::find(extensions.begin(), extensions.end(), extension) ==
      extensions.end())
    extensions.push_back(std::move(extension));
}

platform::Notice NothingMadeNotice(const platform::Locale& locale,
                                   const NothingMade& nothing,
                                   const std::vector<std::string>& known,
                                   const std::string& settings_path) {
  std::string body = nothing.given == 1
                         ? Say(locale, messages::kNothingMadeOne)
                         : Say(locale, messages::kNothingMadeBefore) +
                               std::to_string(nothing.given) +
                               Say(locale, messages::kNothingMadeAfter);
  // Every part below ends its own line; the last break is dropped before the notice is made.
  body += "\n";
  if (nothing.no_kind > 0) {
    body += CountLine(locale, messages::kNoKindListed, nothing.no_kind) + " (";
    for (std::size_t i = 0; i < nothing.extensions.size(); ++i) {
      if (i > 0) body += ' ';
      body += nothing.extensions[i].empty()
                  ? Say(locale, messages::kNoExtension)
                  : nothing.extensions[i];
    }
    body += ")\n";
  }
  if (nothing.missing > 0)
    body += CountLine(locale, messages::kMissing, nothing.missing) + "\n";
  if (nothing.folders > 0)
    body += CountLine(locale, messages::kFolders, nothing.folders) + "\n";
  if (nothing.not_files > 0)
    body += CountLine(locale, messages::kNotFiles, nothing.not_files) + "\n";
  // The known extensions help only when a file's extension was the reason, not when files were
  // missing or were folders.
  if (nothing.no_kind > 0) {
    body += Say(locale, messages::kKnownExtensions);
    // Declared outside both loops, so that one space also parts the last extension of a list from
    // the first of the next.
    bool first = true;
    for (const std::string& list : known) {
      for (std::size_t at = 0; at < list.size();) {
        // Without a further ";" find gives npos, which min turns into the list's end. For
        // "jpg;;png" the pieces are 0 to 3, an empty one at 4, which is skipped, and 5 to 8; `at`
        // then becomes 9 and the loop ends.
        std::size_t end = std::min(list.find(';', at), list.size());
        if (end > at) {
          if (!first) body += ' ';
          body.append(list, at, end - at);
          first = false;
        }
        at = end + 1;
      }
    }
    body += '\n';
    body += Say(locale, messages::kAddExtension);
    body += settings_path;
  }
  while (body.ends_with('\n')) body.pop_back();
  return Titled(&locale, body);
}

}  // namespace tagclip::driver
