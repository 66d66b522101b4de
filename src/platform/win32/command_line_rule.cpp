// The command-line rule of the Windows program, walked character by character
// (Win32; no system call, so that the tests build it on every host).
#include "platform/win32/command_line_rule.h"

#include <type_traits>

namespace tagclip::platform::win32 {
namespace {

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

template <typename Char, typename NextChar>
std::vector<std::basic_string<Char>> Split(std::basic_string_view<Char> line,
                                           const NextChar& next_char) {
  // The line ends at its first 0, as the system's string does.
  line = line.substr(0, line.find(Char{}));
  std::size_t pos = 0;
  NextToken(line, pos, next_char);  // the program's name
  std::vector<std::basic_string<Char>> arguments;
  for (;;) {
    std::basic_string<Char> token = NextToken(line, pos, next_char);
    if (token.empty()) break;
    arguments.push_back(std::move(token));
  }
  return arguments;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const NextCharFn& next_char) {
  return Split(line, next_char);
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  return Split(line,
               [](std::wstring_view, std::size_t pos) { return pos + 1; });
}

}  // namespace tagclip::platform::win32
