// Double-byte characters and the lower-casing of extension lists.
#include <gtest/gtest.h>

#include "text/ansi.h"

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

}  // namespace
}  // namespace tagclip::text
