// The trace lines (portable).
#include "driver/trace.h"

#include "snippet/file_facts.h"
#include "text/terminal.h"

namespace tagclip::driver {

// Reads `text` as bytes of the code page. Until UsePaths has set `locale_`, the default code page
// is used and there is no test for controls above ASCII; afterwards the locale supplies both.
std::string Trace::Escaped(std::string_view text) const {
  if (locale_ == nullptr) return text::TerminalSafe(text, text::CodePage());
  return text::TerminalSafe(text, locale_->CodePage(), [this](char c) {
    // The control the code page's byte stands for, where it stands for one.
    const std::string utf8 = locale_->ToUtf8(std::string_view(&c, 1));
    // UTF-8 writes U+0080 to U+009F as C2 80 to C2 9F: a byte that converts to U+0085 gives C2 85
    // and counts as a control, one that converts to U+00A0 gives C2 A0 and does not. Without the
    // cast, a signed char would be negative here and pass for every such second byte.
    return utf8.size() == 2 && utf8[0] == '\xc2' &&
           static_cast<unsigned char>(utf8[1]) <= 0x9f;
  });
}

// Escaped expects the locale's bytes, so a UTF-8 path is converted back first; escaping it
// directly would read its bytes in the wrong encoding.
std::string Trace::Quoted(const std::string& path) const {
  std::string quoted(1, '"');
  if (encoding_ == text::Encoding::kUtf8 && locale_)
    quoted += Escaped(locale_->FromUtf8(path));
  else
    quoted += Escaped(path);
  quoted += '"';
  return quoted;
}

// Tests `on_` itself, so a caller with a fixed text needs no test; callers that build their text
// test first and skip that work when tracing is off.
void Trace::Line(std::string text) {
  if (on_) console_.WriteTrace("tagclip: " + text);
}

// The result brings its own leading space and is empty for error number 0, so callers append it
// unconditionally. Error 5 without words gives " (error 5)".
std::string Trace::Error(const base::Status& status) const {
  if (status.error() == 0) return {};
  std::string text = " (error " + std::to_string(status.error());
  std::string words = console_.ErrorText(status.error());
  if (!words.empty()) text += ": " + words;
  return text + ")";
}

void Trace::SettingsFile(const settings::SettingsFileReport& report) {
  if (!on_) return;
  std::string line = "settings file " + Quoted(report.path.value) +
                     (report.found ? ": read; " : ": not there, defaults; ");
  // `report.written` holds a value only on success, so this test must come before the dereference
  // below.
  if (!report.written.ok())
    line += "not written" + Error(report.written.status());
  else if (*report.written == platform::ProfileFile::Flushed::kWritten)
    line += "written";
  else
    line += "left as it was (nothing to change)";
  Line(line);
}

void Trace::Missing(const std::string& path, const base::Status& status) {
  if (on_) Line(Quoted(path) + ": skipped: missing" + Error(status));
}

void Trace::NoPlainFile(const std::string& path, bool folder) {
  if (on_)
    Line(Quoted(path) +
         (folder ? ": skipped: a folder" : ": skipped: not a plain file"));
}

void Trace::NoKind(const std::string& path, const std::string& extension) {
  if (!on_) return;
  Line(Quoted(path) + ": skipped: no listed kind (" +
       (extension.empty() ? std::string("no extension")
                          : "extension " + Quoted(extension) +
                                " is in neither Extention list") +
       ")");
}

void Trace::Taken(const std::string& path, std::string_view section,
                  const Measured* measured, const char* what) {
  if (!on_) return;
  std::string line = Quoted(path) + ": taken as ";
  // The section name is in the same encoding as the paths and needs the same conversion, but is
  // shown without quotes.
  line += Escaped(encoding_ == text::Encoding::kUtf8 && locale_
                      ? locale_->FromUtf8(section)
                      : std::string(section));
  if (measured) {
    const imaging::ImageSize size = measured->size;
    line += ", measured " + std::to_string(size.width) + "x" +
            std::to_string(size.height);
    // Tests whether a length is present, not its value, so a length of 0 is shown too.
    if (measured->duration)
      line += ", length " + snippet::FormatDuration(measured->duration);
    // Both sides must be 0 for a reason to be added, and a failed open goes before the header
    // complaint. With `what` null, a file that did open shows just "measured 0x0".
    if (size.width == 0 && size.height == 0) {
      if (!measured->opened)
        line += ": cannot be opened" + Error(measured->opened);
      else if (what)
        line += std::string(": no ") + what +
                " header it can read (an unknown format, or damaged)";
    }
  }
  Line(line);
}

void Trace::OutsideRoots(const std::string& path, bool no_roots) {
  if (on_)
    Line(Quoted(path) +
         (no_roots ? ": no site root is set ([site] Root=): #PATH_URL# gives "
                     "its file: URL"
                   : ": outside every site root ([site] Root=): #PATH_URL# "
                     "gives its file: URL"));
}

void Trace::NotUtf8(const std::string& path) {
  if (on_)
    Line(Quoted(path) +
         ": not UTF-8: the URL forms give its other bytes as %XX; the other "
         "forms keep them, which a page or editor shows as U+FFFD");
}

void Trace::Clipboard(std::size_t snippets, std::size_t bytes,
                      const std::vector<platform::ClipboardTool>& tools,
                      const base::Status& put) {
  if (!on_) return;
  std::string taker;
  // Tools come in the order tried. The first that succeeded becomes `taker`, which silences its
  // own line and those of later tools; skipped PATH entries are still told for each.
  for (const platform::ClipboardTool& tool : tools) {
    for (const platform::PathSkip& skip : tool.skipped)
      Line("clipboard: " + Escaped(tool.name) + ": PATH entry " +
           Quoted(skip.entry) + " passed over: " + skip.why);
    std::string line = "clipboard: " + Escaped(tool.name) + ": ";
    // Must be tested before the status, which says something only about a tool that was tried.
    if (!tool.not_tried.empty())
      line += "not tried: " + tool.not_tried;
    else if (tool.status)
      taker = tool.name;
    else if (tool.ended.empty())
      line += "not started" + Error(tool.status);
    else
      line += tool.ended + (tool.said.empty() ? "" : ": " + Quoted(tool.said));
    if (taker.empty()) Line(line);
  }
  // `put` alone decides the outcome; an empty `taker` after success means no tool took the text,
  // so the system clipboard is named.
  if (put)
    Line("clipboard: " + std::to_string(snippets) + " snippet" +
         (snippets == 1 ? "" : "s") + ", " + std::to_string(bytes) +
         " bytes, taken by " +
         (taker.empty() ? "the system clipboard" : Escaped(taker)));
  else
    Line("clipboard: not taken" + Error(put));
}

void Trace::NoSnippet() { Line("clipboard: no snippet made, left as it was"); }

}  // namespace tagclip::driver
