// Placing the run's snippets on the clipboard as one plain text (portable).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/trace.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/locale.h"

namespace tagclip::driver {

// The snippets in order, each followed by CR LF, the last one too.
std::string JoinSnippets(const std::vector<std::string_view>& snippets);

// Hands the joined text to the clipboard; a clipboard that cannot be had, or
// refuses the text, raises Failure ("Exception", "the clipboard cannot be
// opened", in Japanese), and exhausted memory std::bad_alloc. `trace`, when
// given, is told the outcome; `encoding` is the snippets' own. Where nobody
// reads the report (`console` unattended), the failure holds a notice that
// says why in words.
void CopySnippetsToClipboard(
    const std::vector<std::string_view>& snippets,
    platform::Clipboard& clipboard, const platform::Locale& locale,
    Trace* trace = nullptr, text::Encoding encoding = text::Encoding::kCodePage,
    const platform::Console* console = nullptr);

}  // namespace tagclip::driver
