// The system clipboard (interface; one implementation per OS).
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "text/encoding.h"

namespace tagclip::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Tells that a hand-off will follow, so that the clipboard can be made
  // ready meanwhile; PutText works without it too.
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
  // The tool or service that took (or was to take) the text, for the trace;
  // empty when the system's clipboard is reached directly.
  virtual std::string Taker() const { return {}; }
};

std::unique_ptr<Clipboard> MakeClipboard();

}  // namespace tagclip::platform
