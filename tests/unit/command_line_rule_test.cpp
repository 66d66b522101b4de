// The command-line rule of the Windows program.
#include "platform/win32/command_line_rule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "text/ansi.h"

namespace tagclip::platform::win32 {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> Split(std::string_view line) {
  const text::CodePage cp = text::CodePage::Cp932();
  return SplitCommandLine(line, [&cp](std::string_view s, std::size_t pos) {
    return text::NextChar(s, pos, cp);
  });
}

TEST(SplitCommandLine, Cases) {
  struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"tagclip.exe", {}},
      {"\"C:\\Program Files\\tagclip.exe\"", {}},
      {"tagclip.exe a b", {"a", "b"}},
      {"tagclip.exe \t a\r\n b ", {"a", "b"}},
      {"\"C:\\My Tools\\t.exe\" \"D:\\My Pics\\a.png\" b.zip",
       {"D:\\My Pics\\a.png", "b.zip"}},
      // Quoted and unquoted stretches that touch join into one.
      {"t a\"b c\"d", {"ab cd"}},
      // A backslash is an ordinary byte, also before a quote.
      {"t \"D:\\dir\\\" x", {"D:\\dir\\", "x"}},
      {"t \"D:\\dir\\\"x.zip", {"D:\\dir\\x.zip"}},
      // A pair of quotes where an argument would begin adds nothing...
      {"t \"\" a \"\"\"\" b", {"a", "b"}},
      // ...nor does a lone quote at the end.
      {"t a \"", {"a"}},
      {"t a \"\"\"", {"a"}},
      // An unfinished quoted stretch runs to the end of the line.
      {"t \"a b", {"a b"}},
      // Double-byte characters pass whole.
      {"t \x83\x5c\\\x95\x5c.zip", {"\x83\x5c\\\x95\x5c.zip"}},
  };
  for (const auto& c : cases)
    EXPECT_THAT(Split(c.line), ElementsAreArray(c.arguments)) << c.line;
}

TEST(SplitCommandLine, WideLineSplitsOnlyAtAsciiBlanksAndQuotes) {
  struct {
    const wchar_t* line;
    std::vector<std::wstring> arguments;
  } cases[] = {
      {L"t a b", {L"a", L"b"}},
      {L"\"C:\\Caf\u00e9 \u30c4\u30fc\u30eb\\t.exe\" x", {L"x"}},
      // A full-width quote or blank is part of its argument.
      {L"t a\uff02 b.png", {L"a\uff02", L"b.png"}},
      {L"t \"a\uff02 b.png\"", {L"a\uff02 b.png"}},
      {L"t \u3000\u4fa1\u683c\u00a5500.png",
       {L"\u3000\u4fa1\u683c\u00a5500.png"}},
      // A character beyond the BMP is two code units, neither of them a
      // separator.
      {L"t \"\U0001F600 x.png\"\tb", {L"\U0001F600 x.png", L"b"}},
      {L"t \"\" a \"", {L"a"}},
  };
  for (const auto& c : cases)
    EXPECT_THAT(SplitCommandLine(std::wstring_view(c.line)),
                ElementsAreArray(c.arguments));
}

}  // namespace
}  // namespace tagclip::platform::win32
