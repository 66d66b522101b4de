// The settings phase over an in-memory settings file: what is read, what is
// written back, and what a refused write leaves in force.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "settings/profile_text.h"

namespace tagclip::settings {
namespace {

using platform::ClipboardResult;

struct FakeLocale final : platform::Locale {
  text::CodePage code_page = text::CodePage::Cp932();
  const text::CodePage& CodePage() const override { return code_page; }
  char GroupSeparator() const override { return ','; }
  void UpperCase(std::string&) const override {}
  std::string FromCp932(std::string_view s) const override {
    return std::string(s);
  }
};

struct FakeFiles final : platform::Files {
  std::optional<platform::FileStatus> Stat(const std::string&) const override {
    return std::nullopt;
  }
  std::string_view PathSeparators() const override { return "\\:"; }
};

struct FakeCommandLine final : platform::CommandLine {
  std::vector<std::string> Arguments() const override { return {}; }
};

struct FakeClipboard final : platform::Clipboard {
  ClipboardResult PutText(const std::string&) override {
    return ClipboardResult::kDone;
  }
};

struct FakeConsole final : platform::Console {
  std::string ModuleName() const override { return "tagclip.exe"; }
  std::uintptr_t ModuleOffset(const void*) const override { return 0; }
  std::string_view LineBreak() const override { return "\r\n"; }
  void WriteOut(std::string_view) override {}
};

// Settings files by path; a write is refused once `writes_left` runs out.
struct FakeProfiles final : platform::Profiles {
  std::string executable = "D:\\Tools\\tagclip.exe";
  std::map<std::string, std::string> files;
  int writes_left = 1000;
  const text::CodePage& code_page;

  explicit FakeProfiles(const text::CodePage& cp) : code_page(cp) {}

  struct File final : platform::ProfileFile {
    FakeProfiles& owner;
    std::string path;
    File(FakeProfiles& o, std::string p) : owner(o), path(std::move(p)) {}
    ProfileText Text() const {
      auto it = owner.files.find(path);
      return ProfileText(it == owner.files.end() ? "" : it->second,
                         owner.code_page);
    }
    std::string Read(const std::string& section, const std::string& key,
                     const std::string& fallback) override {
      return Text().Get(section, key).value_or(fallback);
    }
    bool Write(const std::string& section, const std::string& key,
               const std::string& value) override {
      if (owner.writes_left-- <= 0) return false;
      ProfileText text = Text();
      text.Set(section, key, value);
      owner.files[path] = text.Bytes();
      return true;
    }
  };

  std::string ExecutablePath() const override { return executable; }
  std::string Locate(const std::string& beside) const override {
    return beside;
  }
  std::unique_ptr<platform::ProfileFile> Open(const std::string& p) override {
    return std::make_unique<File>(*this, p);
  }
};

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

class LoadSettingsTest : public testing::Test {
 protected:
  Settings Run() {
    platform::Platform p{command_line, files,   locale,
                         clipboard,    console, profiles};
    return LoadSettings(p);
  }
  std::optional<std::string> Stored(const char* section, const char* key) {
    return ProfileText(profiles.files[kIni], locale.code_page)
        .Get(section, key);
  }

  FakeLocale locale;
  FakeFiles files;
  FakeCommandLine command_line;
  FakeClipboard clipboard;
  FakeConsole console;
  FakeProfiles profiles{locale.code_page};
};

TEST_F(LoadSettingsTest, FirstRunKeepsDefaultsAndWritesEveryEntry) {
  Settings s = Run();
  Settings defaults;
  EXPECT_EQ(s.href_extensions, defaults.href_extensions);
  EXPECT_EQ(s.href_template, defaults.href_template);
  EXPECT_EQ(s.img_extensions, defaults.img_extensions);
  EXPECT_EQ(s.img_template, defaults.img_template);
  EXPECT_EQ(profiles.files[kIni], kFirstRun);
}

TEST_F(LoadSettingsTest, SecondRunLeavesOneEntryPerKey) {
  Run();
  Run();
  EXPECT_EQ(profiles.files[kIni], kFirstRun);
}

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

TEST_F(LoadSettingsTest, DeletedKeyComesBackEmptyValueStaysEmpty) {
  profiles.files[kIni] = "[href]\nTemplate=\n[img]\nExtention=.png;\n";
  Settings s = Run();
  EXPECT_EQ(s.href_template, "");
  EXPECT_EQ(s.img_template, Settings().img_template);
  EXPECT_EQ(Stored("href", "Template"), "");
  EXPECT_EQ(Stored("img", "Template"), Settings().img_template);
}

TEST_F(LoadSettingsTest, HelpIsRestoredUnknownEntriesStay) {
  profiles.files[kIni] =
      "[mine]\nkeep=1\n[tag_help]\n#NAME#=edited\nextra=2\n[help]\n"
      "\x8B\x40\x94\x5C=edited\n";
  Run();
  std::string file = profiles.files[kIni];
  EXPECT_EQ(Stored("tag_help", "#NAME#"),
            "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC");
  EXPECT_EQ(
      Stored("help", "\x8B\x40\x94\x5C"),
      ProfileText(kFirstRun, locale.code_page).Get("help", "\x8B\x40\x94\x5C"));
  EXPECT_EQ(Stored("mine", "keep"), "1");
  EXPECT_EQ(Stored("tag_help", "extra"), "2");
  EXPECT_TRUE(file.starts_with("[mine]\nkeep=1\n[tag_help]\n")) << file;
}

TEST_F(LoadSettingsTest, LongValueIsUsedAndWrittenWhole) {
  std::string long_template(3000, 'x');
  profiles.files[kIni] = "[img]\nTemplate=" + long_template + "\n";
  EXPECT_EQ(Run().img_template, long_template);
  EXPECT_EQ(Stored("img", "Template"), long_template);
}

TEST_F(LoadSettingsTest, RefusedWriteEndsWritingAndKeepsWhatWasRead) {
  const std::string before = "[href]\nExtention=.ZIP;\n[img]\nTemplate=<I>\n";
  for (int allowed : {0, 1, 5}) {
    profiles.files[kIni] = before;
    profiles.writes_left = allowed;
    Settings s = Run();
    EXPECT_EQ(s.href_extensions, ".zip;");
    EXPECT_EQ(s.img_template, "<I>");
    EXPECT_EQ(s.img_extensions, Settings().img_extensions);
    if (allowed == 0) {
      EXPECT_EQ(profiles.files[kIni], before);
    }
    // Nothing after the refused write is written.
    EXPECT_EQ(Stored("tag_help", "#NAME#").has_value(), false) << allowed;
    EXPECT_EQ(Stored("help", "\x8B\x40\x94\x5C").has_value(), allowed > 4);
  }
}

struct PathCase {
  const char* executable;
  const char* separators;
  const char* ini;
};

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
