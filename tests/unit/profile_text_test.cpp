// Reading and editing the text of a profile file in memory.
#include "base/profile_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tagclip::base {
namespace {

// Used for the reading cases, some of which hold two-byte characters. A reader that took each byte
// alone would see the 0x5D of 0x83 0x5D as the closing bracket of a section line.
const text::CodePage kCp932 = text::CodePage::Cp932();
// The editing cases hold only ASCII text, so a default code page is enough for them.
const text::CodePage kSingle = text::CodePage();

// An empty optional in `value` means that no entry is found. An empty string means an entry with
// nothing after its "=", and the two must not be confused.
struct GetCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

// gtest finds this by argument-dependent lookup and prints the short name instead of the raw bytes
// of the struct.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class ProfileTextGet : public testing::TestWithParam<GetCase> {};

// The optional is compared as a whole, so a missing entry reported as an empty string fails.
TEST_P(ProfileTextGet, FindsTheValue) {
  const GetCase& c = GetParam();
  EXPECT_EQ(ProfileText(c.file, kCp932).Get(c.section, c.key), c.value);
}

// Blanks are dropped around the section name, the key and the value, but not inside them: "
// Template \t=  a b \t" gives "a b". Only the first section of a name is searched, so a key that
// stands only in the second [img] is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTextGet,
    testing::Values(
        GetCase{"Plain", "[href]\nExtention=.zip;\n", "href", "Extention",
                ".zip;"},
        GetCase{"CrLf", "[href]\r\nTemplate=<a>\r\n", "href", "Template",
                "<a>"},
        GetCase{"NoLastLineEnd", "[href]\nTemplate=<a>", "href", "Template",
                "<a>"},
        GetCase{"NamesIgnoreAsciiCase", "[HREF]\nextention=.z;\n", "href",
                "Extention", ".z;"},
        GetCase{"BlanksAroundDoNotCount",
                "  [ href ]  \n\t Template \t=  a b \t\n", "href", "Template",
                "a b"},
        GetCase{"OnlyTheFirstEqualsSplits",
                "[href]\nTemplate=a=\"b\";#c[d]\\e\n", "href", "Template",
                "a=\"b\";#c[d]\\e"},
        GetCase{"QuotesAreKept", "[img]\nTemplate=\"x\"\n", "img", "Template",
                "\"x\""},
        GetCase{"EmptyValue", "[img]\nTemplate=\n", "img", "Template", ""},
        GetCase{"HashKeysAreKeys", "[tag_help]\n#NAME#=n\n", "tag_help",
                "#NAME#", "n"},
        GetCase{"KeyEndingInBackslashByte", "[help]\n\x8B\x40\x94\x5C=v\n",
                "help", "\x8B\x40\x94\x5C", "v"},
        GetCase{"RemarkIsNoEntry", "[href]\n;Template=a\n", "href", ";Template",
                std::nullopt},
        GetCase{"LineWithoutEqualsIsNoEntry", "[href]\nTemplate\n", "href",
                "Template", std::nullopt},
        GetCase{"KeyOfAnotherSection", "[img]\nTemplate=a\n[href]\n", "href",
                "Template", std::nullopt},
        GetCase{"KeyBeforeAnySection", "Template=a\n[href]\n", "href",
                "Template", std::nullopt},
        GetCase{"FirstOfDuplicateKeys", "[href]\nTemplate=1\nTemplate=2\n",
                "href", "Template", "1"},
        GetCase{"FirstOfDuplicateSections",
                "[img]\nExtention=1\n[img]\nTemplate=2\n", "img", "Template",
                std::nullopt},
        GetCase{"ByteOrderMarkBeforeFirstSection",
                "\xEF\xBB\xBF[href]\nTemplate=a\n", "href", "Template", "a"},
        // 0x83 0x41 and 0x83 0x61 are different characters.
        GetCase{"SecondBytesMatchExactly", "[s]\n\x83\x41=a\n", "s", "\x83\x61",
                std::nullopt},
        // The second byte of 0x83 0x5D is the code of "]".
        GetCase{"DoubleByteSectionName", "[\x83\x5D]\nk=v\n", "\x83\x5D", "k",
                "v"}),
    [](const testing::TestParamInfo<GetCase>& info) {
      // gtest builds the test's name from this, so each case name must be unique and made of
      // letters and digits.
      return std::string(info.param.name);
    });

// `before` and `after` are whole files, so a change to any byte outside the entry shows up.
struct SetCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class ProfileTextSet : public testing::TestWithParam<SetCase> {};

// The edit is checked twice, as bytes and by reading the value back. The second check also covers
// a key spelt in another case than in the file, such as "Extention" for "extention".
TEST_P(ProfileTextSet, EditsOnlyTheEntry) {
  const SetCase& c = GetParam();
  ProfileText text(c.before, kSingle);
  text.Set(c.section, c.key, c.value);
  EXPECT_EQ(text.Bytes(), c.after);
  EXPECT_EQ(text.Get(c.section, c.key), c.value);
}

// A replaced line keeps the key as the file spells it and its line end, but loses the blanks
// around key and value. A new entry goes below the section's last line that is not blank, remarks
// included. Added lines take the file's own line ends: "[a]\r\nk=1" first gets the missing "\r\n",
// then the new section. A file without any line end gets "\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTextSet,
    testing::Values(
        SetCase{"NewFile", "", "href", "Template", "<a>",
                "[href]\nTemplate=<a>\n"},
        SetCase{"ReplacesKeepingOtherLines",
                "; note \r\n[HREF]\r\n extention = .ZIP; \r\nx  y\r\n", "href",
                "Extention", ".zip;",
                "; note \r\n[HREF]\r\nextention=.zip;\r\nx  y\r\n"},
        SetCase{"FirstOfDuplicates", "[a]\nk=1\nk=2\n", "a", "k", "3",
                "[a]\nk=3\nk=2\n"},
        SetCase{"AddsAfterLastEntryBeforeBlankLines",
                "[a]\nk=1\n; end of a\n\n[b]\n", "a", "n", "2",
                "[a]\nk=1\n; end of a\nn=2\n\n[b]\n"},
        SetCase{"AddsSectionWithTheFileLineEnds", "[a]\r\nk=1", "b", "n", "2",
                "[a]\r\nk=1\r\n[b]\r\nn=2\r\n"},
        SetCase{"AddsToEmptySectionAtEnd", "[a]", "a", "n", "2", "[a]\nn=2\n"},
        SetCase{"LongValueWhole", "[a]\nk=1\n", "a", "k",
                std::string(3000, 'x'),
                "[a]\nk=" + std::string(3000, 'x') + "\n"}),
    [](const testing::TestParamInfo<SetCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tagclip::base
