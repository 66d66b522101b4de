// UTF-8 and UTF-16 checks, decoding and encoding (portable).
#include "text/utf8.h"

namespace tagclip::text {

// Checks, decodes and encodes Unicode text one character at a time. Utf8SequenceLength does the
// validating and IsUtf8 repeats it over a whole string, while the two decoders trust their input
// and report through `length` how far to advance. AppendCodePoint is the way back to UTF-8.
bool HasNonAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  return false;
}

std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  const auto at = [&](std::size_t i) {
    return static_cast<unsigned char>(s[pos + i]);
  };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  // The range the second byte must fall in, which rules out overlong forms,
  // surrogates and code points above U+10FFFF (RFC 3629).
  unsigned char low = 0x80, high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 fails here, as 0x80 is below 0xA0; F4 90 80 80 fails below, as it would be
    // U+110000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This must come before the reads of at(1) and beyond, which have no bounds check.
  if (s.size() - pos < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return length;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Does not validate: the lead byte alone sets `length`, and bytes past the end count as 0. Check
// with Utf8SequenceLength first where the input may be malformed. C3 A9 gives 3 << 6 | 0x29, which
// is U+00E9.
char32_t Utf8CodePointAt(std::string_view s, std::size_t at,
                         std::size_t& length) {
  auto b = [&](std::size_t i) -> char32_t {
    return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u;
  };
  const char32_t lead = b(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    return (lead & 0x1F) << 6 | (b(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (lead & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  }
  length = 4;
  return (lead & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 |
         (b(3) & 0x3F);
}

// `at` must be within `units`. A surrogate without its partner comes back as it is, with length 1.
char32_t Utf16CodePointAt(std::u16string_view units, std::size_t at,
                          std::size_t& length) {
  const char32_t c = units[at];
  length = 1;
  if (IsHighSurrogate(c) && at + 1 < units.size() && units[at + 1] >= 0xDC00 &&
      units[at + 1] <= 0xDFFF) {
    length = 2;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
    return 0x10000 + ((c - 0xD800) << 10) + (units[at + 1] - 0xDC00);
  }
  return c;
}

// Picks the shortest form by range: U+20AC becomes E2 82 AC. The value itself is not checked, so
// surrogates are encoded like other code points.
void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tagclip::text
