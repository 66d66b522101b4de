// Text made safe for a terminal: UTF-8 text and a code page's bytes, each
// character a terminal would act on escaped and every other one kept
// (portable).
#include "text/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace tagclip::text {
namespace {

struct Case {
  const char* name;
  std::string text;
  std::string shown;
};

TEST(TerminalSafeTest, Utf8TextKeepsAllButControlsAndDirectionChanges) {
  const Case cases[] = {
      {"plain", "a.zip", "a.zip"},
      {"C0 and DEL", "a\nb\r\t\x1b[m\x7f", "a\\nb\\r\\t\\x1b[m\\x7f"},
      {"raw C1 bytes", "\x80\x85\x9b\x9f", "\\x80\\x85\\x9b\\x9f"},
      // U+0080, U+0085, U+009B, U+009F.
      {"encoded C1", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f",
       "\\u0080\\u0085\\u009b\\u009f"},
      // U+202A to U+202E, U+2066 to U+2069.
      {"bidi", "\xe2\x80\xaa\xe2\x80\xae|\xe2\x81\xa6\xe2\x81\xa9",
       "\\u202a\\u202e|\\u2066\\u2069"},
      // U+00A0, U+00E9, U+2029, U+202F, U+206A, U+5199: no controls.
      {"neighbours",
       "\xc2\xa0\xc3\xa9\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xaa"
       "\xe5\x86\x99",
       "\xc2\xa0\xc3\xa9\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xaa\xe5\x86\x99"},
      // Not UTF-8, and no C1 byte: as they are.
      {"other stray bytes", "caf\xe9\xa0\xff", "caf\xe9\xa0\xff"},
      {"cut sequence", "\xe2\x80", "\xe2\\x80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerminalSafe(c.text, CodePage::Utf8()), c.shown) << c.name;
}

TEST(TerminalSafeTest, CodePageBytesEscapeWhatTheCodePageCallsC1) {
  // In CP932 the single byte 0x80 stands for U+0080 (MultiByteToWideChar);
  // 0x81 to 0x9F lead double-byte characters.
  const auto is_c1 = [](char c) {
    return static_cast<unsigned char>(c) == 0x80;
  };
  const Case cases[] = {
      // 写真.zip: 8E CA 90 5E, trail bytes included.
      {"double-byte", "\x8e\xca\x90\x5e.zip", "\x8e\xca\x90\x5e.zip"},
      {"C1 byte", "\x80.zip", "\\x80.zip"},
      {"half-width kana", "\xb1\xdd", "\xb1\xdd"},
      {"lead byte before a line break", "\x81\n", "\x81\\n"},
      {"C0", "a\x1b", "a\\x1b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerminalSafe(c.text, CodePage::Cp932(), is_c1), c.shown)
        << c.name;
}

}  // namespace
}  // namespace tagclip::text
