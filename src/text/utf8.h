// UTF-8 and UTF-16: the checks, the decoder and the encoder every part of
// the program shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagclip::text {

// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Whether `s` begins with the UTF-8 byte-order mark.
inline bool StartsWithBom(std::string_view s) {
  return s.starts_with(kUtf8Bom);
}

// Whether any byte of `bytes` is above 0x7F.
bool HasNonAscii(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `pos` (1 for an
// ASCII byte), 0 when none does: a stray continuation byte, an overlong or
// cut sequence, a surrogate or a code point above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos);

// Whether every byte of `s` is part of a valid UTF-8 sequence.
bool IsUtf8(std::string_view s);

// The code point of the valid UTF-8 sequence at `at`, and its `length`.
char32_t Utf8CodePointAt(std::string_view s, std::size_t at,
                         std::size_t& length);

// The code point of the UTF-16 units at `at`, and how many units it takes:
// a surrogate pair joined, a lone surrogate given as it is.
char32_t Utf16CodePointAt(std::u16string_view units, std::size_t at,
                          std::size_t& length);

// Whether `c` is a UTF-16 surrogate, high or low.
inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Appends the code point `c` (at most U+10FFFF) in UTF-8; a lone surrogate
// takes the three bytes of its number.
void AppendCodePoint(std::string& out, char32_t c);

}  // namespace tagclip::text
