// Double-byte characters and the lower-casing of extension lists.
#include <gtest/gtest.h>

#include "text/ansi.h"

namespace tagclip::text {
namespace {

TEST(LowerCaseAscii, KeepsSecondBytesOfDoubleByteCharacters) {
  // 0x83 0x41 is a CP932 character whose second byte is the code of "A".
  EXPECT_EQ(LowerCaseAscii(".ZIP;\x83\x41;.Lzh", CodePage::Cp932()),
            ".zip;\x83\x41;.lzh");
  EXPECT_EQ(LowerCaseAscii("\x83\x41", CodePage::SingleByte()), "\x83\x61");
}

}  // namespace
}  // namespace tagclip::text
