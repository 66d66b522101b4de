// The forms a file's facts take inside a web page (portable).
#include "snippet/page_text.h"

#include <vector>

namespace tagclip::snippet {
namespace {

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

std::string UrlSegment(std::string_view value, const text::CodePage& cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::vector<bool> second = text::SecondBytes(value, cp);
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(value[i]);
    if (second[i] || !BreaksUrl(b)) {
      out += value[i];
      continue;
    }
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::string HtmlText(std::string_view value, const text::CodePage& cp) {
  const std::vector<bool> second = text::SecondBytes(value, cp);
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (second[i]) {
      out += value[i];
      continue;
    }
    switch (value[i]) {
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
        out += value[i];
    }
  }
  return out;
}

int PixelDensity(std::string_view name_without_extension,
                 const text::CodePage& cp) {
  std::string_view n = name_without_extension;
  if (n.size() < 3 || n[n.size() - 3] != '@') return 1;
  if (text::SecondBytes(n, cp)[n.size() - 3]) return 1;
  const char digit = n[n.size() - 2];
  const char x = n[n.size() - 1];
  if (x != 'x' && x != 'X') return 1;
  if (digit == '2') return 2;
  if (digit == '3') return 3;
  return 1;
}

std::int32_t CssPixels(std::int32_t pixels, int density) {
  return density > 1 && pixels > 0 ? pixels / density : pixels;
}

}  // namespace tagclip::snippet
