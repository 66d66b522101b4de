// The command-line rule of the Windows program, walked character by character
// (Win32; no system call, so that the tests build it on every host).
#include "platform/win32/command_line_rule.h"

namespace tagclip::platform::win32 {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Cuts the token that starts at or after `pos`; `pos` ends after it.
std::string NextToken(std::string_view line, std::size_t& pos,
                      const NextCharFn& next_char) {
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"')
      pos += 2;
    else
      break;
  }
  std::string token;
  while (pos < line.size() && !IsBlank(line[pos])) {
    if (line[pos] == '"') {
      ++pos;
      while (pos < line.size() && line[pos] != '"') {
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

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const NextCharFn& next_char) {
  // The line ends at its first 0 byte, as the system's string does.
  line = line.substr(0, line.find('\0'));
  std::size_t pos = 0;
  NextToken(line, pos, next_char);  // the program's name
  std::vector<std::string> arguments;
  for (;;) {
    std::string token = NextToken(line, pos, next_char);
    if (token.empty()) break;
    arguments.push_back(std::move(token));
  }
  return arguments;
}

}  // namespace tagclip::platform::win32
