// Text made safe for a terminal (portable).
#include "text/terminal.h"

#include "text/utf8.h"

namespace tagclip::text {
namespace {

// Copies text while replacing what a terminal could act on by visible escapes. TerminalSafe
// handles controls and ASCII first, then takes one of two paths for bytes from 0x80 up: whole
// UTF-8 sequences judged by code point, or characters of the code page judged by `is_c1`.
// Backslashes already in the text are not doubled, so the result cannot be turned back for
// certain.
constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
  if (byte == '\n') {
    out += "\\n";
  } else if (byte == '\r') {
    out += "\\r";
  } else if (byte == '\t') {
    out += "\\t";
  } else {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
}

bool IsC0(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace

bool ActsOnTerminal(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

void AppendCodePointEscape(std::string& out, char32_t c) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xf];
}

std::string TerminalSafe(std::string_view text, const CodePage& code_page,
                         const std::function<bool(char)>& is_c1) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (IsC0(byte)) {
      AppendByteEscape(out, byte);
      ++i;
    } else if (byte < 0x80) {
      out += text[i++];
    } else if (code_page.IsUtf8()) {
      const std::size_t n = Utf8SequenceLength(text, i);
      // No valid sequence starts here. Only this byte is consumed, so a control or a valid
      // character right after it is still examined by itself.
      if (n == 0) {
        if (byte <= 0x9f)
          AppendByteEscape(out, byte);
        else
          out += text[i];
        ++i;
        continue;
      }
      // The sequence has been checked by now, which the decoder relies on; `length` equals `n`.
      std::size_t length;
      const char32_t c = Utf8CodePointAt(text, i, length);
      if (ActsOnTerminal(c)) {
        AppendCodePointEscape(out, c);
      } else {
        out.append(text.substr(i, n));
      }
      i += n;
    } else {
      std::size_t next = NextChar(text, i, code_page);
      // A lead byte before a control is no character with it.
      if (next == i + 2 && IsC0(static_cast<unsigned char>(text[i + 1])))
        next = i + 1;
      // Single-byte characters alone are put to `is_c1`; when it is unset, they pass unchanged.
      if (next == i + 1 && is_c1 && is_c1(text[i]))
        AppendByteEscape(out, byte);
      else
        out.append(text.substr(i, next - i));
      i = next;
    }
  }
  return out;
}

}  // namespace tagclip::text
