// ANSI byte-string rules shared by every part of the program (portable).
#include "text/ansi.h"

namespace tagclip::text {

CodePage CodePage::Cp932() {
  CodePage cp;
  for (int b = 0x81; b <= 0x9F; ++b)
    cp.SetLeadByte(static_cast<unsigned char>(b));
  // The gap from 0xA0 to 0xDF stays unset: Shift_JIS has its half-width katakana there, one byte
  // each.
  for (int b = 0xE0; b <= 0xFC; ++b)
    cp.SetLeadByte(static_cast<unsigned char>(b));
  return cp;
}

// NextChar therefore steps byte by byte and SecondBytes marks nothing. Searching for ASCII still
// works, since no byte of a longer UTF-8 sequence is below 0x80.
CodePage CodePage::Utf8() {
  CodePage cp;
  cp.utf8_ = true;
  return cp;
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
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 9F BF would be U+07FF, which fits in two bytes, and ED A0 80 would be the surrogate
    // U+D800.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before at(1), which does not check bounds itself.
  if (s.size() - pos < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  return length;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceLength(s, i);
    // Stopping here also keeps the loop from standing still on a length of 0.
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then two groups of 6.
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

// Any byte after a lead byte is taken as its second, without a check of its range. A `pos` at or
// past the end gives the size, so stepping loops end.
std::size_t NextChar(std::string_view s, std::size_t pos, const CodePage& cp) {
  if (pos >= s.size()) return s.size();
  if (cp.IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size())
    return pos + 2;
  return pos + 1;
}

std::vector<bool> SecondBytes(std::string_view s, const CodePage& cp) {
  std::vector<bool> second(s.size(), false);
  if (!cp.IsDoubleByte()) return second;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t next = NextChar(s, i, cp);
    if (next == i + 2) second[i + 1] = true;
    i = next;
  }
  return second;
}

std::string LowerCaseAscii(std::string_view s, const CodePage& cp) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t next = NextChar(out, i, cp);
    // A step of one byte means no second byte is touched. In CP932, 0x83 0x41 is one character
    // though 0x41 is "A"; adding 0x20 there would make it another character.
    if (next == i + 1 && out[i] >= 'A' && out[i] <= 'Z')
      out[i] = static_cast<char>(out[i] + 0x20);
    i = next;
  }
  return out;
}

// Second bytes from "a" to "z" change too, so the result suits searching; Template takes its
// output from the unchanged text.
void UpperCaseAscii(std::string& bytes) {
  for (char& c : bytes)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
}

std::size_t LastSeparator(std::string_view s, std::string_view set,
                          const CodePage& cp) {
  for (std::size_t end = s.size(); end > 0;) {
    std::size_t at = s.find_last_of(set, end - 1);
    if (at == std::string_view::npos) return 0;
    // A byte is the second byte of a double-byte character when an odd
    // number of lead bytes stands directly before it.
    std::size_t leads = 0;
    // The run of lead bytes is preceded by the start or by a byte that ends a character, so
    // pairing begins at the run. For "\" after 0x81 0x81 the count is 2 and the result is 3; after
    // a single 0x81 it is 1, and the search goes on to the left.
    while (cp.IsDoubleByte() && leads < at &&
           cp.IsLeadByte(static_cast<unsigned char>(s[at - leads - 1])))
      ++leads;
    if (leads % 2 == 0) return at + 1;
    end = at;
  }
  return 0;
}

}  // namespace tagclip::text
