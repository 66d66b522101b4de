// The forms a file's facts take inside a web page (portable).
#include "snippet/page_text.h"

#include <algorithm>

#include "text/utf8.h"

namespace tagclip::snippet {
namespace {

// Turns a file's facts into text for a web page: percent-escaped URL segments, HTML character
// references, and picture sizes divided by the density that a name's ending gives. Both escaping
// loops step by whole characters through text::NextChar, so the second byte of a double-byte
// character is not mistaken for ASCII punctuation. The functions keep no state and append to the
// caller's `out`, so several values can be built up in one string.
bool BreaksUrl(unsigned char b) {
  if (b < 0x20 || b == 0x7F) return true;
  switch (b) {
    case ' ':
    case '"':
    case '#':
    case '%':
    // In an attribute "&amp;" would be read as "&".
    case '&':
    case '\'':
    // Before any '/' it would make the rest a scheme's ("c:d.png").
    case ':':
    case '<':
    case '>':
    case '?':
    // Browsers read a backslash as a slash.
    case '\\':
    case '`':
      return true;
    default:
      return false;
  }
}

}  // namespace

void AppendUrlSegment(std::string_view value, const text::CodePage& cp,
                      std::string& out, const KeepsCharacter& keeps) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < value.size();) {
    const unsigned char b = static_cast<unsigned char>(value[i]);
    std::size_t next = text::NextChar(value, i, cp);
    bool escape = next == i + 1 && BreaksUrl(b);
    // With `keeps` the value is UTF-8 whatever `cp` says, so the step NextChar gave is replaced
    // for bytes from 0x80 on.
    if ((cp.IsUtf8() || keeps) && b >= 0x80) {
      // A byte outside a valid sequence, or a character the ANSI text
      // cannot carry.
      const std::size_t length = text::Utf8SequenceLength(value, i);
      // A stray byte has length 0 and is stepped over singly; a step of 0 would loop forever.
      next = i + (length == 0 ? 1 : length);
      escape = length == 0 || (keeps && !keeps(value.substr(i, length)));
    }
    if (escape) {
      // Escapes the whole character byte by byte, C3 A9 becoming "%C3%A9", and leaves `i` at
      // `next`.
      for (; i < next; ++i) {
        const unsigned char byte = static_cast<unsigned char>(value[i]);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
      }
      continue;
    }
    out.append(value, i, next - i);
    i = next;
  }
}

void AppendUrlFolder(std::string_view folder, const text::CodePage& cp,
                     std::string& out, const KeepsCharacter& keeps) {
  if (folder.empty())
    out += '.';
  else
    AppendUrlSegment(folder, cp, out, keeps);
}

void AppendHtmlText(std::string_view value, const text::CodePage& cp,
                    std::string& out) {
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t next = text::NextChar(value, i, cp);
    // The '\0' stands for a multi-byte character and leads to the default branch, which copies it
    // whole.
    switch (next == i + 1 ? value[i] : '\0') {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.append(value, i, next - i);
    }
    i = next;
  }
}

int PixelDensity(std::string_view name_without_extension,
                 const text::CodePage& cp) {
  std::string_view n = name_without_extension;
  if (n.size() < 3 || n[n.size() - 3] != '@') return 1;
  // LastSeparator gives the position after the last real '@': 2 for "a@2x", whose size less 2 is
  // also 2.
  if (text::LastSeparator(n, "@", cp) != n.size() - 2) return 1;
  const char digit = n[n.size() - 2];
  const char x = n[n.size() - 1];
  if (x != 'x' && x != 'X') return 1;
  if (digit == '2') return 2;
  if (digit == '3') return 3;
  return 1;
}

std::int32_t CssPixels(std::int32_t pixels, int density) {
  // 101 pixels at density 2 give 50; zero and negative sizes pass unchanged.
  return density > 1 && pixels > 0 ? pixels / density : pixels;
}

}  // namespace tagclip::snippet
