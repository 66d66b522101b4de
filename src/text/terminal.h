// Text made safe for a terminal: every character a terminal could act on
// written as an escape (portable).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "text/ansi.h"

namespace tagclip::text {

// `text` with every character that a terminal could take for a control
// written as an escape, so that a name can neither start a line of its own,
// nor reach the terminal's escape sequences, nor turn the text after it
// around:
// - the C0 controls and DEL as \n, \r, \t or \xHH;
// - in UTF-8 text (`code_page.IsUtf8()`), the C1 controls U+0080 to U+009F
//   and the bidirectional embeddings, overrides and isolates (U+202A to
//   U+202E, U+2066 to U+2069) as \uHHHH, and a byte 0x80 to 0x9F outside a
//   valid sequence (an 8-bit terminal's C1 control) as \xHH;
// - in a code page's bytes, a character of one byte that `is_c1` says
//   stands for a C1 control as \xHH (double-byte characters stay whole).
// Everything else stays byte for byte.
// Whether the code point `c` is one of the C1 controls, embeddings,
// overrides or isolates above.
bool ActsOnTerminal(char32_t c);
// Appends `c` as \uHHHH (at most U+FFFF).
void AppendCodePointEscape(std::string& out, char32_t c);

std::string TerminalSafe(std::string_view text, const CodePage& code_page,
                         const std::function<bool(char)>& is_c1 = {});

}  // namespace tagclip::text
