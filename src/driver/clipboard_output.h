// Placing the run's snippets on the clipboard as one plain text (portable).
#pragma once

#include <string>
#include <vector>

#include "driver/trace.h"
#include "platform/clipboard.h"
#include "platform/locale.h"

namespace tagclip::driver {

// "クリップボードを開くことができません" ("the clipboard cannot be opened"),
// CP932.
inline constexpr char kClipboardMessageCp932[] =
    "\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b\x83\x68\x82\xf0\x8a\x4a"
    "\x82\xad\x82\xb1\x82\xc6\x82\xaa\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";

// The snippets in order, each followed by CR LF, the last one too.
std::string JoinSnippets(const std::vector<std::string>& snippets);

// Hands the joined text to the clipboard; a clipboard that cannot be had, or
// refuses the text, raises Failure ("Exception", the message above), and
// exhausted memory std::bad_alloc. `trace`, when given, is told the outcome;
// `encoding` is the snippets' own.
void CopySnippetsToClipboard(
    const std::vector<std::string>& snippets, platform::Clipboard& clipboard,
    const platform::Locale& locale, Trace* trace = nullptr,
    text::Encoding encoding = text::Encoding::kCodePage);

}  // namespace tagclip::driver
