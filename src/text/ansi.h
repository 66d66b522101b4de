// ANSI byte strings and the rules every part of the program applies to them:
// double-byte characters, character stepping and the lower-casing of lists.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tagclip::text {

// The lead bytes of the ANSI code page in force. In a single-byte code page
// (or a multi-byte one that is not double-byte, such as UTF-8) there are none,
// and every byte is a character by itself.
class CodePage {
 public:
  CodePage() = default;
  // CP932 (Shift_JIS): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
  static CodePage Cp932();
  // UTF-8, the text of the Linux program whatever the locale: no lead bytes,
  // and a byte outside a valid sequence is a character of no charset.
  static CodePage Utf8();

  void SetLeadByte(unsigned char b) {
    lead_[b] = true;
    double_byte_ = true;
  }
  bool IsLeadByte(unsigned char b) const { return lead_[b]; }
  bool IsDoubleByte() const { return double_byte_; }
  bool IsUtf8() const { return utf8_; }

 private:
  std::array<bool, 256> lead_{};
  bool double_byte_ = false;
  bool utf8_ = false;
};

// Position of the character after the one that starts at `pos`: a lead byte
// takes the byte after it along, unless the string ends there.
std::size_t NextChar(std::string_view s, std::size_t pos, const CodePage& cp);

// For every byte of `s`, whether it is the second byte of a double-byte
// character. Such a byte is never a separator, and no match begins at it.
std::vector<bool> SecondBytes(std::string_view s, const CodePage& cp);

// A-Z become a-z byte by byte; the second byte of a double-byte character
// stays, so the user's characters come back unchanged. Length is kept.
std::string LowerCaseAscii(std::string_view s, const CodePage& cp);

// a-z become A-Z in place, every other byte stays: the upper-casing any
// locale agrees on, enough to find the placeholders.
void UpperCaseAscii(std::string& bytes);

// 1-based position of the last byte of `s` that is in `set` and is not the
// second byte of a double-byte character; 0 when there is none.
std::size_t LastSeparator(std::string_view s, std::string_view set,
                          const CodePage& cp);

}  // namespace tagclip::text
