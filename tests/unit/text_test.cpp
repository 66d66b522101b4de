// Double-byte characters and the lower-casing of extension lists.
#include <gtest/gtest.h>

#include "text/ansi.h"
#include "text/utf8.h"

namespace tagclip::text {
namespace {

TEST(LowerCaseAscii, KeepsSecondBytesOfDoubleByteCharacters) {
  // 0x83 0x41 is a CP932 character whose second byte is the code of "A".
  EXPECT_EQ(LowerCaseAscii(".ZIP;\x83\x41;.Lzh", CodePage::Cp932()),
            ".zip;\x83\x41;.lzh");
  EXPECT_EQ(LowerCaseAscii("\x83\x41", CodePage()), "\x83\x61");
}

}  // namespace
}  // namespace tagclip::text

namespace tagclip::text {
namespace {

TEST(LastSeparator, NeverTakesTheSecondByteOfADoubleByteCharacter) {
  const CodePage cp = CodePage::Cp932();
  struct {
    const char* s;
    std::size_t found;
  } cases[] = {
      {"a\\b", 2},
      {"ab", 0},
      {"", 0},
      {"\x83\x5c", 0},             // ソ ends in 0x5C
      {"a\\\x83\x5c", 2},          // the real separator before it
      {"\x81\x81\x5c", 3},         // two lead bytes make one character
      {"\x81\x81\x81\x5c", 0},     // three: the 0x5C closes the second
      {"\x95\x5c\\\x95\x5c.", 3},  // 表\表.
  };
  for (const auto& c : cases)
    EXPECT_EQ(LastSeparator(c.s, "\\", cp), c.found) << c.s;
  EXPECT_EQ(LastSeparator("\x83\x5c", "\\", CodePage()), 2u);
}

TEST(IsUtf8, WellFormedUtf8Only) {
  struct {
    std::string_view bytes;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x98\x80", true},
      {"\xEF\xBB\xBF[img]", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      // CP932 text: 写真 and ソ.
      {"\x8E\xCA\x90\x5E", false},
      {"\x83\x5C", false},
      {"caf\xE9", false},           // Latin-1
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\x80", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
  EXPECT_FALSE(HasNonAscii("[img]\r\nTemplate=#NAME#"));
  EXPECT_TRUE(HasNonAscii("caf\xC3\xA9"));
}

}  // namespace
}  // namespace tagclip::text

namespace tagclip::text {
namespace {

TEST(Utf8SequenceLength, ValidSequencesOnly) {
  struct {
    const char* s;
    std::size_t length;
  } cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE5\xAD\x90", 3},      // 子
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"\xE9", 0},              // Latin-1 é
      {"\x83\x5C", 0},          // CP932 ソ: a stray continuation byte
      {"\xE5\xAD", 0},          // cut
      {"\xE5\xADx", 0},         // broken
      {"\xC0\xAF", 0},          // overlong '/'
      {"\xE0\x80\xAF", 0},      // overlong '/'
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8SequenceLength(c.s, 0), c.length) << c.s;
  EXPECT_TRUE(IsUtf8("caf\xC3\xA9 \xE5\xAD\x90\xE4\xBE\x9B.jpg"));
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_FALSE(IsUtf8("caf\xE9.jpg"));
  EXPECT_FALSE(IsUtf8("\x83\x5C\x83t\x83g.png"));
}

}  // namespace
}  // namespace tagclip::text
