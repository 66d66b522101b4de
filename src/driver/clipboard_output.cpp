// Joining the snippets and handing them to the clipboard (portable).
#include "driver/clipboard_output.h"

#include <new>

#include "driver/failure.h"

namespace tagclip::driver {

std::string JoinSnippets(const std::vector<std::string>& snippets) {
  std::size_t length = 0;
  for (const std::string& s : snippets) length += s.size() + 2;
  std::string text;
  text.reserve(length);
  for (const std::string& s : snippets) {
    text += s;
    text += "\r\n";
  }
  return text;
}

void CopySnippetsToClipboard(const std::vector<std::string>& snippets,
                             platform::Clipboard& clipboard,
                             const platform::Locale& locale) {
  switch (clipboard.PutText(JoinSnippets(snippets))) {
    case platform::ClipboardResult::kDone:
      return;
    case platform::ClipboardResult::kNoMemory:
      throw std::bad_alloc();
    case platform::ClipboardResult::kCannotOpen:
    case platform::ClipboardResult::kRefused:
      break;
  }
  throw Failure("Exception", locale.FromCp932(kClipboardMessageCp932));
}

}  // namespace tagclip::driver
