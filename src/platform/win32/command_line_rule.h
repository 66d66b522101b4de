// Splitting a Windows-style command line into arguments, on UTF-16 code
// units, or on any characters a stepping function walks (Win32; no system
// call, so that the tests build it on every host).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tagclip::platform::win32 {

namespace rule {

template <typename Char>
bool IsBlank(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c) <= 0x20;
}

// Cuts the token that starts at or after `pos`; `pos` ends after it.
template <typename Char, typename NextChar>
std::basic_string<Char> NextToken(std::basic_string_view<Char> line,
                                  std::size_t& pos, const NextChar& next_char) {
  const Char quote = static_cast<Char>('"');
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos + 1 < line.size() && line[pos] == quote && line[pos + 1] == quote)
      pos += 2;
    else
      break;
  }
  std::basic_string<Char> token;
  while (pos < line.size() && !IsBlank(line[pos])) {
    if (line[pos] == quote) {
      ++pos;
      while (pos < line.size() && line[pos] != quote) {
        std::size_t next = next_char(line, pos);
        token.append(line.substr(pos, next - pos));
        pos = next;
      }
      if (pos < line.size()) ++pos;
    } else {
      std::size_t next = next_char(line, pos);
      token.append(line.substr(pos, next - pos));
      pos = next;
    }
  }
  return token;
}

}  // namespace rule

// The arguments after the program's name: blanks and control characters
// (0x20 and below) separate them, double quotes enclose stretches (and are
// dropped), a pair of double quotes where an argument would begin is
// skipped, a backslash is an ordinary character, and the first empty token
// ends the list. `next_char(line, pos)` gives the position of the character
// after the one at `pos` (CharNextA's step on ANSI bytes), so that a quote
// or blank inside a character is no quote or blank.
template <typename Char, typename NextChar>
std::vector<std::basic_string<Char>> SplitCommandLine(
    std::basic_string_view<Char> line, const NextChar& next_char) {
  // The line ends at its first 0, as the system's string does.
  line = line.substr(0, line.find(Char{}));
  std::size_t pos = 0;
  rule::NextToken(line, pos, next_char);  // the program's name
  std::vector<std::basic_string<Char>> arguments;
  for (;;) {
    std::basic_string<Char> token = rule::NextToken(line, pos, next_char);
    if (token.empty()) break;
    arguments.push_back(std::move(token));
  }
  return arguments;
}

// The same rule on the wide command line, every code unit a character of its
// own: only U+0022 is a quote and only units up to U+0020 separate, so a
// full-width quote or blank (U+FF02, U+3000) is part of its argument.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace tagclip::platform::win32
