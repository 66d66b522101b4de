// ANSI byte-string rules shared by every part of the program (portable).
#include "text/ansi.h"

namespace tagclip::text {

// Steps through byte strings by character, so that a byte value shared by an ASCII character and
// the second half of a pair is not mistaken. NextChar makes the decision from the lead-byte table;
// SecondBytes and LowerCaseAscii call it from position 0, since a byte's role depends on those
// before it. LastSeparator works from the end instead and counts lead bytes.
CodePage CodePage::Cp932() {
  CodePage cp;
  for (int b = 0x81; b <= 0x9F; ++b)
    cp.SetLeadByte(static_cast<unsigned char>(b));
  for (int b = 0xE0; b <= 0xFC; ++b)
    cp.SetLeadByte(static_cast<unsigned char>(b));
  return cp;
}

CodePage CodePage::Utf8() {
  CodePage cp;
  cp.utf8_ = true;
  return cp;
}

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
    // A lead byte that ends the string advances by one only and marks nothing.
    if (next == i + 2) second[i + 1] = true;
    i = next;
  }
  return second;
}

std::string LowerCaseAscii(std::string_view s, const CodePage& cp) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t next = NextChar(out, i, cp);
    // In CP932 the pair 0x83 0x41 advances by two, so its 0x41 is not lower-cased as "A".
    if (next == i + 1 && out[i] >= 'A' && out[i] <= 'Z')
      out[i] = static_cast<char>(out[i] + 0x20);
    i = next;
  }
  return out;
}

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
    while (cp.IsDoubleByte() && leads < at &&
           cp.IsLeadByte(static_cast<unsigned char>(s[at - leads - 1])))
      ++leads;
    // In CP932, 0x81 0x5C has one lead before 0x5C, so the search goes on to its left; 0x81 0x81
    // 0x5C has two, which pair up, and gives 3.
    if (leads % 2 == 0) return at + 1;
    end = at;
  }
  return 0;
}

}  // namespace tagclip::text
