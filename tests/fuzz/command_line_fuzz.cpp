// Fuzz target of the command-line rule: any line gives arguments that are
// not empty, hold no 0 byte and no quote of their own, and are taken from the
// line in order; a line without quotes splits at its blanks (portable;
// libFuzzer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/win32/command_line_rule.h"
#include "text/ansi.h"

namespace {

using tagclip::text::CodePage;

bool IsBlank(unsigned char c) { return c <= 0x20; }

void Fuzz(std::string_view line, const CodePage& cp) {
  std::vector<std::string> args = tagclip::platform::win32::SplitCommandLine(
      line, [&cp](std::string_view s, std::size_t pos) {
        return tagclip::text::NextChar(s, pos, cp);
      });
  std::string_view text = line.substr(0, line.find('\0'));
  std::size_t at = 0;
  for (const std::string& arg : args) {
    CHECK(!arg.empty());
    CHECK(arg.find('\0') == std::string::npos);
    // A quote stays only as the second byte of a double-byte character.
    std::vector<bool> second = tagclip::text::SecondBytes(arg, cp);
    for (std::size_t i = 0; i < arg.size(); ++i)
      CHECK(arg[i] != '"' || second[i]);
    // Taken from the line in order, each byte at most once.
    for (char c : arg) {
      at = text.find(c, at);
      CHECK(at != std::string_view::npos);
      ++at;
    }
  }

  // Without quotes and double-byte characters the arguments are the runs of
  // bytes above 0x20, the first run being the program's name.
  bool plain = text.find('"') == std::string_view::npos;
  for (char c : text)
    plain = plain && !cp.IsLeadByte(static_cast<unsigned char>(c));
  if (!plain) return;
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) runs.emplace_back(text.substr(start, i - start));
  }
  if (!runs.empty()) runs.erase(runs.begin());
  CHECK(args == runs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  for (const CodePage& cp : {CodePage(), CodePage::Cp932()}) Fuzz(line, cp);
  return 0;
}
