// The settings phase over an in-memory settings file: what is read, what is
// written back, and what a refused write leaves in force.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/profile_text.h"
#include "fakes/fake_platform.h"

namespace tagclip::settings {
namespace {

// A run on an unchanged fake platform must end up at this path, because the tests fill and read
// the file under it.
constexpr char kIni[] = "D:\\Tools\\tagclip.ini";

// What a first run writes, line by line.
const std::string kFirstRun =
    "[href]\n"
    "Extention=.zip;.lzh;\n"
    "Template=<p><a target=\"download\" "
    "href=\"#DIR1#/#NAME#\">#NAME#(#SIZE#bytes)</a>\n"
    "[img]\n"
    "Extention=.png;.jpg;.gif;\n"
    "Template=<p>#CRLF#<br><img src=\"#DIR1#/#NAME#\" width=#WIDTH# "
    "height=#HEIGHT#>\n"
    "[help]\n"
    "\x8B\x40\x94\x5C="
    "\x83\x68\x83\x8D\x83\x62\x83\x76\x82\xB5\x82\xBD\x83\x74\x83\x40\x83\x43"
    "\x83\x8B\x82\xCC\x8F\xEE\x95\xF1\x82\xF0\x8F\x91\x8E\xAE\x82\xC9\x82\xB5"
    "\x82\xBD\x82\xAA\x82\xC1\x82\xC4\x83\x4E\x83\x8A\x83\x62\x83\x76\x83\x7B"
    "\x81\x5B\x83\x68\x82\xC9\x83\x52\x83\x73\x81\x5B\n"
    "[tag_help]\n"
    "#NAME#=\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\n"
    "#SIZE#=\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x54\x83\x43\x83\x59"
    "(byte)\n"
    "#WIDTH#=\x89\xE6\x91\x9C\x82\xCC\x95\x9D\n"
    "#HEIGHT#=\x89\xE6\x91\x9C\x82\xCC\x8D\x82\x82\xB3\n"
    "#DIR1#=\x82\xD0\x82\xC6\x82\xC2\x8F\xE3\x82\xCC\x83\x74\x83\x48\x83\x8B"
    "\x83\x5F\x96\xBC\n"
    "#DIR2#=\x82\xD3\x82\xBD\x82\xC2\x8F\xE3\x82\xCC\x83\x74\x83\x48\x83\x8B"
    "\x83\x5F\x96\xBC\n"
    "#CRLF#=\x89\xFC\x8D\x73\n";

// Each test gets a new fake platform, whose files stay in memory between calls of Run(). A second
// run therefore reads what the first one wrote.
class LoadSettingsTest : public testing::Test {
 protected:
  Settings Run() { return LoadSettings(fake.platform); }
  // Looks the entry up in the file as it is now, so a test can check one value without fixing the
  // layout of the rest.
  std::optional<std::string> Stored(const char* section, const char* key) {
    return base::ProfileText(profiles.files[kIni], fake.locale.code_page)
        .Get(section, key);
  }

  fakes::FakePlatform fake;
  // Bound to a member of `fake`, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  fakes::FakeProfiles& profiles = fake.profiles;
};

// Without a path there is no folder to put the file in, so the bare name is used and nothing may
// appear under the full path.
TEST_F(LoadSettingsTest,
       AnExecutableOfUnknownPathKeepsItsSettingsUnderTheName) {
  fake.process.executable = base::Status::Failed(2);
  Run();
  EXPECT_EQ(profiles.files.count("tagclip.ini"), 1u);
  EXPECT_EQ(profiles.files.count(kIni), 0u);
}

TEST_F(LoadSettingsTest, FirstRunKeepsDefaultsAndWritesEveryEntry) {
  Settings s = Run();
  Settings defaults;
  EXPECT_EQ(s.href_extensions, defaults.href_extensions);
  EXPECT_EQ(s.href_template, defaults.href_template);
  EXPECT_EQ(s.img_extensions, defaults.img_extensions);
  EXPECT_EQ(s.img_template, defaults.img_template);
  // Comparing the whole file also fixes the order of the sections and entries and the line ends.
  EXPECT_EQ(profiles.files[kIni], kFirstRun);
}

// The second run finds every entry present. Writing must replace them where they stand, as an
// added line or section would change the text.
TEST_F(LoadSettingsTest, SecondRunLeavesOneEntryPerKey) {
  Run();
  Run();
  EXPECT_EQ(profiles.files[kIni], kFirstRun);
}

// Lower-casing goes by characters, not bytes. In 0xE3 0x83 0x41 the first two bytes are one
// character and 0x41 is a plain "A", which becomes 0x61. The lowered lists are also written back,
// while templates keep their case.
TEST_F(LoadSettingsTest, ListsAreLowerCasedTemplatesKept) {
  profiles.files[kIni] =
      "[href]\nExtention=.ZIP;.Lzh;.RAR;\xE3\x83\x41;\nTemplate=<A HREF>\n"
      "[img]\nExtention=.PNG;\x83\x41;\n";
  Settings s = Run();
  // 0x83 0x41 is one CP932 character: its second byte stays.
  EXPECT_EQ(s.href_extensions, ".zip;.lzh;.rar;\xE3\x83\x61;");
  EXPECT_EQ(s.href_template, "<A HREF>");
  EXPECT_EQ(s.img_extensions, ".png;\x83\x41;");
  EXPECT_EQ(Stored("href", "Extention"), s.href_extensions);
  EXPECT_EQ(Stored("href", "Template"), "<A HREF>");
  EXPECT_EQ(Stored("img", "Extention"), s.img_extensions);
}

// A missing key takes the default, which is also written to the file. A key present with nothing
// after "=" is a choice of the user and must not be replaced by the default.
TEST_F(LoadSettingsTest, DeletedKeyComesBackEmptyValueStaysEmpty) {
  profiles.files[kIni] = "[href]\nTemplate=\n[img]\nExtention=.png;\n";
  Settings s = Run();
  EXPECT_EQ(s.href_template, "");
  EXPECT_EQ(s.img_template, Settings().img_template);
  EXPECT_EQ(Stored("href", "Template"), "");
  EXPECT_EQ(Stored("img", "Template"), Settings().img_template);
}

// Help texts are written anew on every run, so edits to them are lost. Entries and sections that
// the program does not know keep their values.
TEST_F(LoadSettingsTest, HelpIsRestoredUnknownEntriesStay) {
  profiles.files[kIni] =
      "[mine]\nkeep=1\n[tag_help]\n#NAME#=edited\nextra=2\n[help]\n"
      "\x8B\x40\x94\x5C=edited\n";
  Run();
  std::string file = profiles.files[kIni];
  EXPECT_EQ(Stored("tag_help", "#NAME#"),
            "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC");
  // The expected text is taken from the first-run file, so the long byte string is written down
  // only once.
  EXPECT_EQ(Stored("help", "\x8B\x40\x94\x5C"),
            base::ProfileText(kFirstRun, fake.locale.code_page)
                .Get("help", "\x8B\x40\x94\x5C"));
  EXPECT_EQ(Stored("mine", "keep"), "1");
  EXPECT_EQ(Stored("tag_help", "extra"), "2");
  // The sections must keep their places: [mine] stays first and [tag_help] is edited where it
  // stands, not moved to the end.
  EXPECT_TRUE(file.starts_with("[mine]\nkeep=1\n[tag_help]\n")) << file;
}

TEST_F(LoadSettingsTest, LongValueIsUsedAndWrittenWhole) {
  std::string long_template(3000, 'x');
  profiles.files[kIni] = "[img]\nTemplate=" + long_template + "\n";
  EXPECT_EQ(Run().img_template, long_template);
  EXPECT_EQ(Stored("img", "Template"), long_template);
}

// Writes follow the order of the first-run file: two entries of [href], two of [img], the one of
// [help], then [tag_help]. With five allowed, the help text is the last one stored and #NAME# is
// the sixth, refused write.
TEST_F(LoadSettingsTest, RefusedWriteEndsWritingAndKeepsWhatWasRead) {
  const std::string before = "[href]\nExtention=.ZIP;\n[img]\nTemplate=<I>\n";
  for (int allowed : {0, 1, 5}) {
    profiles.files[kIni] = before;
    // The counter belongs to the fake and would go on from the round before, so that the refusal
    // would come at the wrong write.
    profiles.writes = 0;
    profiles.refused_write = allowed + 1;
    Settings s = Run();
    // The lowered list is in force even when its own write was the refused one, at `allowed` 0.
    EXPECT_EQ(s.href_extensions, ".zip;");
    EXPECT_EQ(s.img_template, "<I>");
    EXPECT_EQ(s.img_extensions, Settings().img_extensions);
    // Only here can the whole file be unchanged. One allowed write already turns ".ZIP;" into
    // ".zip;".
    if (allowed == 0) {
      EXPECT_EQ(profiles.files[kIni], before);
    }
    // Nothing after the refused write is written.
    EXPECT_EQ(Stored("tag_help", "#NAME#").has_value(), false) << allowed;
    EXPECT_EQ(Stored("help", "\x8B\x40\x94\x5C").has_value(), allowed > 4);
  }
}

// `separators` lists the characters that end a folder part: "\\:" for drive paths, "/" for the
// others.
struct PathCase {
  const char* executable;
  const char* separators;
  const char* ini;
};

// Only a dot after the last separator starts an extension, and only the last such dot counts:
// "tool.new.exe" becomes "tool.new.ini", while "D:\\my.tools\\tool" has none and gets ".ini"
// added. A name that begins with its only dot is all extension, so ".hidden" becomes ".ini".
TEST(SettingsFilePath, ReplacesTheExtension) {
  const PathCase cases[] = {
      {"D:\\Tools\\tool.exe", "\\:", "D:\\Tools\\tool.ini"},
      {"D:\\Tools\\tool.new.exe", "\\:", "D:\\Tools\\tool.new.ini"},
      {"D:\\my.tools\\tool", "\\:", "D:\\my.tools\\tool.ini"},
      {"D:tool", "\\:", "D:tool.ini"},
      {"D:.x\\tool", "\\:", "D:.x\\tool.ini"},
      // 0x83 0x5C is one character whose second byte is the code of "\".
      {"D:\\a.b\\\x83\x5C.exe", "\\:", "D:\\a.b\\\x83\x5C.ini"},
      {"D:\\a.b\\\x83\x5C", "\\:", "D:\\a.b\\\x83\x5C.ini"},
      {"/usr/bin/tagclip", "/", "/usr/bin/tagclip.ini"},
      {"/opt/my.tools/tagclip", "/", "/opt/my.tools/tagclip.ini"},
      {"/opt/t/tag.clip.bin", "/", "/opt/t/tag.clip.ini"},
      {"/opt/t/.hidden", "/", "/opt/t/.ini"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(
        SettingsFilePath(c.executable, c.separators, text::CodePage::Cp932()),
        c.ini)
        << c.executable;
}

}  // namespace
}  // namespace tagclip::settings
