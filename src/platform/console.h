// The console, for the report of a failure nothing caught and the trace
// (interface; one implementation per OS).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace tagclip::platform {

// A message for a person at the desktop, in UTF-8: a short title, then what
// happened and what to do.
struct Notice {
  std::string title;
  std::string body;
};

// How a notice is shown: it tells, it warns, or it warns and offers to try
// again.
enum class NoticeKind { kNote, kFailure, kFailureOfferingRetry };

class Console {
 public:
  virtual ~Console() = default;
  // The line break of the console's text ("\r\n" or "\n").
  virtual std::string_view LineBreak() const = 0;
  // Writes bytes to standard output, unconverted. There is nowhere to tell
  // that this failed, so it does not say.
  virtual void WriteOut(std::string_view bytes) = 0;
  // Called once a report is whole: where the output is no stream (the
  // Windows program without a console), shows what was written.
  virtual void Flush() {}
  // Whether nobody reads standard output: the Windows program without a
  // console, and the Linux program started by its launcher or a file
  // manager, which ask for desktop notifications (TAGCLIP_NOTIFY=1). What
  // is written is then shown by the Flush calls.
  virtual bool Unattended() const { return false; }
  // Flush for a text that tells, not warns (help, the version): shown with
  // the information icon where Unattended().
  virtual void FlushNote() {}
  // FlushNote for a text in `encoding` (on Windows, UTF-8 for a note that
  // names a path the ANSI code page cannot hold).
  virtual void FlushNoteIn(text::Encoding /*encoding*/) { FlushNote(); }
  // FlushNoteIn for a note that ends in a question: where it is shown in a
  // box, the box offers Yes and No. Whether the user said yes; no where
  // nobody can answer.
  virtual bool FlushQuestion(text::Encoding encoding) {
    FlushNoteIn(encoding);
    return false;
  }
  // Flush for the report of a failure that trying again may mend (a busy
  // clipboard): where it is shown in a box, the box offers Retry and
  // Cancel. Whether the user asked to try again.
  virtual bool FlushOfferingRetry() {
    Flush();
    return false;
  }

  // Where Unattended(): shows `notice` in place of what was written since
  // the last flush, which is dropped. Whether the user asked to try again
  // (only a box of kFailureOfferingRetry asks). Elsewhere nothing is shown.
  virtual bool ShowNotice(const Notice& /*notice*/, NoticeKind /*kind*/) {
    return false;
  }

  // Whether the user asked for the trace (TAGCLIP_TRACE=1 in the
  // environment): what the run did, on standard error.
  virtual bool Tracing() const { return false; }
  // Writes one line of the trace to standard error, the line break added.
  virtual void WriteTrace(std::string_view /*line*/) {}
  // The system's own words for an error number, for the trace; empty when
  // it has none.
  virtual std::string ErrorText(int /*error*/) const { return {}; }
};

std::unique_ptr<Console> MakeConsole();

}  // namespace tagclip::platform
