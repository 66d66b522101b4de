// The system clipboard (interface; one implementation per OS).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "text/encoding.h"

namespace tagclip::platform {

// An entry of PATH passed over in looking for a tool: `entry` is the
// folder (empty for an empty entry) or, for a file that is no program, its
// path; `why` says why ("relative: the working folder's", "a folder").
struct PathSkip {
  std::string entry;
  std::string why;
};

// One tool that the text was offered to, or passed over, for the trace.
struct ClipboardTool {
  std::string name;
  // Why it was not started ("not on PATH", "no X display"); empty when it
  // was.
  std::string not_tried;
  // Which of the reasons above a person can mend: no display of its kind,
  // or the tool not installed.
  bool no_display = false;
  bool not_installed = false;
  // When it was started: success when it took the text, otherwise why not.
  base::Status status;
  // How a started tool ended when it did not take the text ("exit status 1",
  // "stopped after 5 seconds"); empty when it could not be started at all.
  std::string ended;
  // The first line of what it wrote on its standard error.
  std::string said;
  // The PATH entries passed over in looking for it, in order.
  std::vector<PathSkip> skipped = {};
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Tells that a hand-off may follow, before the run examines its files, so
  // that the clipboard can be made ready meanwhile (a tool started to wait
  // for the text); PutText works without it too. Nothing reaches the
  // clipboard before PutText, and a clipboard destroyed without it stops
  // what it started.
  virtual void Prepare() {}
  // Replaces the clipboard's whole content with `text` as plain text. After
  // a failure the clipboard keeps what it held: another program holds it,
  // there is none to be had, it refused the text, or memory ran out.
  virtual base::Status PutText(const std::string& text) = 0;
  // The same for text in `encoding`, where the platform tells the two apart
  // (Windows: UTF-8 for names beyond the ANSI code page).
  virtual base::Status PutEncodedText(const std::string& text,
                                      text::Encoding /*encoding*/) {
    return PutText(text);
  }
  // The tools of the last PutText in the order tried, the one that took the
  // text last; empty when the system's clipboard is reached directly.
  virtual std::vector<ClipboardTool> ToolsTried() const { return {}; }
  // Whether the last PutText failed because another program held the
  // system's clipboard open.
  virtual bool Held() const { return false; }
};

std::unique_ptr<Clipboard> MakeClipboard();

}  // namespace tagclip::platform
