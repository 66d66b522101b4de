// Joining the snippets and handing them to the clipboard (portable).
#include "driver/clipboard_output.h"

#include <new>
#include <utility>

#include "driver/failure.h"
#include "driver/notices.h"
#include "text/messages.h"

namespace tagclip::driver {

std::string JoinSnippets(const std::vector<std::string_view>& snippets) {
  std::size_t length = 0;
  for (std::string_view s : snippets) length += s.size() + 2;
  std::string text;
  text.reserve(length);
  for (std::string_view s : snippets) {
    text += s;
    text += "\r\n";
  }
  return text;
}

void CopySnippetsToClipboard(const std::vector<std::string_view>& snippets,
                             platform::Clipboard& clipboard,
                             const platform::Locale& locale, Trace* trace,
                             text::Encoding encoding,
                             const platform::Console* console) {
  const std::string text = JoinSnippets(snippets);
  base::Status put = encoding == text::Encoding::kCodePage
                         ? clipboard.PutText(text)
                         : clipboard.PutEncodedText(text, encoding);
  if (trace)
    trace->Clipboard(snippets.size(), text.size(), clipboard.ToolsTried(), put);
  if (put) return;
  if (put.out_of_memory()) throw std::bad_alloc();
  // Whatever kept the text off the clipboard, the report tells the one thing
  // that matters: it could not be had. A person at the desktop is told why.
  platform::Notice notice;
  if (console != nullptr && console->Unattended())
    notice = ClipboardNotice(locale, *console, clipboard.ToolsTried(), put,
                             clipboard.Held());
  throw Failure(
      "Exception",
      locale.FromCp932(text::messages::kClipboardCannotBeOpened.cp932),
      std::move(notice));
}

}  // namespace tagclip::driver
