// An XML document's characters: decoding and the classes of XML names
// (portable).
#include "imaging/xml_text.h"

#include <algorithm>
#include <cstdint>

#include "imaging/formats.h"
#include "text/utf8.h"

namespace tagclip::imaging {
namespace {

// U+FFFE and U+FFFF are no characters of XML.
bool IsNonCharacter(char32_t c) { return c == 0xFFFE || c == 0xFFFF; }

// The text after a UTF-16 byte-order mark. An odd byte, or a high
// surrogate, at the end of the file is dropped as a character not yet
// complete; a lone surrogate elsewhere is taken for U+FFFD, a character of
// text and of names alike.
std::optional<std::string> FromUtf16(std::string_view raw, Endian endian) {
  std::u16string units((raw.size() - 2) / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(
        Get16(reinterpret_cast<const unsigned char*>(raw.data()) + 2 + 2 * i,
              endian));
  std::string utf8;
  utf8.reserve(units.size());
  for (std::size_t at = 0, n; at < units.size(); at += n) {
    char32_t c = text::Utf16CodePointAt(units, at, n);
    if (text::IsHighSurrogate(c) && at + 1 == units.size()) break;
    if (text::IsSurrogate(c)) c = 0xFFFD;
    if (IsNonCharacter(c)) return std::nullopt;
    text::AppendCodePoint(utf8, c);
  }
  return utf8;
}

// The end of the UTF-8 text that starts at `start`: before the first byte
// that is not UTF-8, where what comes before it must be a whole document,
// unless it is a character cut by the end of what was read (`cut` stays).
// Nothing when the text holds a character XML never has.
std::optional<std::size_t> Utf8End(std::string_view raw, std::size_t start,
                                   bool& cut) {
  for (std::size_t i = start; i < raw.size();) {
    std::size_t n = text::Utf8SequenceLength(raw, i);
    if (n == 0) {
      bool cut_short = cut && raw.size() - i < 4 &&
                       static_cast<unsigned char>(raw[i]) >= 0xC2 &&
                       std::all_of(raw.begin() + i + 1, raw.end(), [](char c) {
                         return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                       });
      if (!cut_short) cut = false;
      return i;
    }
    if (n == 3) {
      std::size_t length;
      if (IsNonCharacter(text::Utf8CodePointAt(raw, i, length)))
        return std::nullopt;
    }
    i += n;
  }
  return raw.size();
}

// XML 1.0 (fifth edition) names, which XML 1.1 shares.
bool IsNameStartCode(std::uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == ':' || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameCode(std::uint32_t c) {
  return IsNameStartCode(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

}  // namespace

std::optional<XmlText> ReadXmlText(ByteReader& r) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(r.FileSize().value_or(0), ByteReader::kBudget)));
  unsigned char chunk[ByteReader::kWindow];
  for (std::size_t got; (got = r.ReadUpTo(raw.size(), chunk, sizeof chunk));)
    raw.append(reinterpret_cast<const char*>(chunk), got);
  XmlText text;
  text.cut = r.FileSize() ? *r.FileSize() > raw.size()
                          : raw.size() >= ByteReader::kBudget;
  std::size_t start = 0;
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    std::optional<std::string> utf8 =
        FromUtf16(raw, raw[0] == '\xFF' ? kLittle : kBig);
    if (!utf8) return std::nullopt;
    text.utf8 = std::move(*utf8);
  } else {
    std::optional<std::size_t> end = Utf8End(raw, 0, text.cut);
    if (!end) return std::nullopt;
    raw.resize(*end);
    text.utf8 = std::move(raw);
    // A UTF-8 byte-order mark, and a second one after it.
    if (text::StartsWithBom(text.utf8)) start = text::kUtf8Bom.size();
  }
  // After a UTF-16 mark a UTF-8 one in the text is taken for a mark too.
  if (text::StartsWithBom(std::string_view(text.utf8).substr(start)))
    start += text::kUtf8Bom.size();
  text.utf8.erase(0, start);
  return text;
}

std::size_t XmlNameEnd(std::string_view s, std::size_t at, bool any_first) {
  std::size_t i = at;
  while (i < s.size()) {
    std::size_t n;
    char32_t c = text::Utf8CodePointAt(s, i, n);
    if (!(i == at && !any_first ? IsNameStartCode(c) : IsNameCode(c))) break;
    i += n;
  }
  return i;
}

bool IsQualifiedName(std::string_view name) {
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return true;
  if (colon == 0 || name.find(':', colon + 1) != std::string_view::npos)
    return false;
  // The local part may begin with any character of a name, as Chromium
  // takes it.
  return colon + 1 < name.size();
}

std::string_view PrefixOf(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view()
                                         : name.substr(0, colon);
}

std::string_view LocalOf(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsPublicIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == ' ' || c == '\r' || c == '\n' ||
         std::string_view("-'()+,./:=?;!*#@$_%").find(c) !=
             std::string_view::npos;
}

}  // namespace tagclip::imaging
