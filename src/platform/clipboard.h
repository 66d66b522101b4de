// The system clipboard (interface; one implementation per OS).
#pragma once

#include <memory>
#include <string>

namespace tagclip::platform {

enum class ClipboardResult {
  kDone,
  kCannotOpen,  // another program holds it, or there is no clipboard to be had
  kRefused,     // it was opened but did not take the text
  kNoMemory,
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Tells that a hand-off will follow, so that the clipboard can be made
  // ready meanwhile; PutText works without it too.
  virtual void Prepare() {}
  // Replaces the clipboard's whole content with `text` as plain text. On any
  // result but kDone before the hand-over, the clipboard keeps what it held.
  virtual ClipboardResult PutText(const std::string& text) = 0;
};

std::unique_ptr<Clipboard> MakeClipboard();

}  // namespace tagclip::platform
