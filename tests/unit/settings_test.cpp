// The settings phase over an in-memory settings file: what is read, what is
// written back, and what a refused write leaves in force.
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "fakes/fake_platform.h"

namespace tagclip::settings {
namespace {

// A run on an unchanged fake platform must end up at this path, because the tests fill and read
// the file under it.
constexpr char kIni[] = "D:\\Tools\\tagclip.ini";

// The defaults as the user reads them.
constexpr char kHrefExtensions[] = ".zip;.lzh;";
constexpr char kHrefTemplate[] =
    "<p><a target=\"download\" href=\"#DIR1#/#NAME#\">#NAME#(#SIZE#bytes)</a>";
constexpr char kImgExtensions[] = ".png;.jpg;.gif;";
constexpr char kImgTemplate[] =
    "<p>#CRLF#<br><img src=\"#DIR1#/#NAME#\" width=#WIDTH# height=#HEIGHT#>";
constexpr char kVideoExtensions[] = ".mp4;.webm;.mov;.m4v;.mkv;";
constexpr char kVideoTemplate[] =
    "<p>#CRLF#<br><video src=\"#DIR1#/#NAME#\" width=#WIDTH# "
    "height=#HEIGHT# controls></video>";

// The help sections as the user reads them, one entry a line.
constexpr std::string_view kHelp[] = {
    "[help]",
    "機能=ドロップしたファイルの情報を書式にしたがってクリップボードにコピー",
    "[tag_help]",
    "#NAME#=ファイル名",
    "#SIZE#=ファイルのサイズ(byte)",
    "#WIDTH#=画像の幅",
    "#HEIGHT#=画像の高さ",
    "#DIR1#=ひとつ上のフォルダ名",
    "#DIR2#=ふたつ上のフォルダ名",
    "#CRLF#=改行",
    "#NAME_URL#=URL 用に符号化したファイル名",
    "#DIR1_URL#=URL 用に符号化したひとつ上のフォルダ名 (ないときは .)",
    "#DIR2_URL#=URL 用に符号化したふたつ上のフォルダ名 (ないときは .)",
    "#NAME_HTML#=HTML 用に & < > \" ' を文字参照にしたファイル名",
    "#DIR1_HTML#=HTML 用のひとつ上のフォルダ名",
    "#DIR2_HTML#=HTML 用のふたつ上のフォルダ名",
    "#NAME_NO_EXT#=拡張子を除いたファイル名",
    "#NAME_NO_EXT_HTML#=HTML 用の拡張子を除いたファイル名",
    "#SIZE_READABLE#=読みやすいファイルのサイズ (1.2 MB など)",
    "#WIDTH_CSS#=CSS ピクセルでの幅 (名前が @2x、@3x で終わる画像は 2 分の 1、"
    "3 分の 1)",
    "#HEIGHT_CSS#=CSS ピクセルでの高さ (@2x、@3x は幅と同じ)",
    "#DURATION#=動画の長さ (m:ss、1 時間からは h:mm:ss、秒未満は切り捨て。"
    "ないときは空)",
    "#PATH_URL#=[site] の Root からの URL パス (/ で始まる)。どの Root の下にも"
    "ないファイルは file: の URL",
};
// The [help] lines that follow the first one.
constexpr std::string_view kLaterHelp[] = {
    "種類の追加=Extention= と Template= "
    "を持つセクションを書くと種類が増えます。"
    "例: [pdf] の下に Extention=.pdf; と "
    "Template=<a href=\"#PATH_URL#\">#NAME_HTML#</a> の 2 行",
    "サイト=[site] の Root= にサイトのルートのフォルダを書くと、#PATH_URL# が"
    "そこからのパスになります。; で区切って複数、設定ファイルのフォルダからの"
    "相対パスも書けます",
};

// UTF-8 text in CP932, encoded by the C library, not by the program.
std::string Cp932(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv");
  std::string in(utf8), out(in.size() * 2, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  std::size_t in_left = in.size(), out_left = out.size();
  std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || in_left != 0)
    throw std::runtime_error("not CP932: " + in);
  out.resize(out.size() - out_left);
  return out;
}

std::string Lines(std::initializer_list<std::string_view> lines,
                  std::string_view end = "\n") {
  std::string text;
  for (std::string_view line : lines) text.append(line).append(end);
  return text;
}

// The help sections in CP932, as every run writes them.
std::string Help(std::string_view end = "\n") {
  std::string text;
  for (std::size_t i = 0; i < std::size(kHelp); ++i) {
    text.append(Cp932(kHelp[i])).append(end);
    if (i == 1)
      for (std::string_view line : kLaterHelp)
        text.append(Cp932(line)).append(end);
  }
  return text;
}

// The [video] section as every run writes it into a file without one.
std::string Video(std::string_view end = "\n") {
  return Lines({"[video]", std::string("Extention=") + kVideoExtensions,
                std::string("Template=") + kVideoTemplate},
               end);
}

// What a first run writes.
std::string FirstRun() {
  return Lines({"[href]", std::string("Extention=") + kHrefExtensions,
                std::string("Template=") + kHrefTemplate, "[img]",
                std::string("Extention=") + kImgExtensions,
                std::string("Template=") + kImgTemplate}) +
         Video() + Help();
}

// The settings phase of a run: the file opened, the settings read, the file
// completed.
class SettingsFileTest : public testing::Test {
 protected:
  Settings Run() {
    SettingsFile file = OpenSettingsFile(fake.platform);
    Settings read =
        ReadSettings(file, fake.locale, text::Encoding::kCodePage).value;
    CompleteSettingsFile(file, fake.locale);
    return read;
  }
  std::string& File() { return profiles.files[kIni]; }

  fakes::FakePlatform fake;
  // Bound to a member of `fake`, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  fakes::FakeProfiles& profiles = fake.profiles;
};

TEST_F(SettingsFileTest,
       AnExecutableOfUnknownPathKeepsItsSettingsUnderTheName) {
  fake.process.executable = base::Status::Failed(2);
  Run();
  EXPECT_EQ(profiles.files.count("tagclip.ini"), 1u);
  EXPECT_EQ(profiles.files.count(kIni), 0u);
}

TEST_F(SettingsFileTest, FirstRunKeepsDefaultsAndWritesEveryEntry) {
  Settings s = Run();
  EXPECT_EQ(s.href_extensions, kHrefExtensions);
  EXPECT_EQ(s.href_template, kHrefTemplate);
  EXPECT_EQ(s.img_extensions, kImgExtensions);
  EXPECT_EQ(s.img_template, kImgTemplate);
  EXPECT_EQ(File(), FirstRun());
}

TEST_F(SettingsFileTest, SecondRunLeavesOneEntryPerKey) {
  Run();
  Run();
  EXPECT_EQ(File(), FirstRun());
}

TEST_F(SettingsFileTest, ListsAreLowerCasedTemplatesKept) {
  // 0x83 0x41 is one CP932 character: its second byte stays; after the
  // character 0xE3 0x83 the letter A is lower-cased.
  File() =
      "[href]\nExtention=.ZIP;.Lzh;.RAR;\xE3\x83\x41;\nTemplate=<A HREF>\n"
      "[img]\nExtention=.PNG;\x83\x41;\n";
  Settings s = Run();
  EXPECT_EQ(s.href_extensions, ".zip;.lzh;.rar;\xE3\x83\x61;");
  EXPECT_EQ(s.href_template, "<A HREF>");
  EXPECT_EQ(s.img_extensions, ".png;\x83\x41;");
  EXPECT_EQ(File(),
            Lines({"[href]", "Extention=.zip;.lzh;.rar;\xE3\x83\x61;",
                   "Template=<A HREF>", "[img]", "Extention=.png;\x83\x41;",
                   std::string("Template=") + kImgTemplate}) +
                Video() + Help());
}

TEST_F(SettingsFileTest, DeletedKeyComesBackEmptyValueStaysEmpty) {
  File() = "[href]\nTemplate=\n[img]\nExtention=.png;\n";
  Settings s = Run();
  EXPECT_EQ(s.href_template, "");
  EXPECT_EQ(s.img_template, kImgTemplate);
  EXPECT_EQ(
      File(),
      Lines({"[href]", "Template=", std::string("Extention=") + kHrefExtensions,
             "[img]", "Extention=.png;",
             std::string("Template=") + kImgTemplate}) +
          Video() + Help());
}

TEST_F(SettingsFileTest, HelpIsRestoredUnknownEntriesStay) {
  File() = Lines({"[mine]", "keep=1", "[tag_help]", "#NAME#=edited", "extra=2",
                  "[help]", Cp932("機能=edited")});
  Run();
  // The edited help comes back in its place, the missing entries after the
  // section's last one, the settings' sections at the end.
  std::string expected =
      Lines({"[mine]", "keep=1", "[tag_help]", Cp932(kHelp[3]), "extra=2"});
  for (std::size_t i = 4; i < std::size(kHelp); ++i)
    expected.append(Cp932(kHelp[i])).append("\n");
  expected += Lines({"[help]", Cp932(kHelp[1])});
  for (std::string_view line : kLaterHelp)
    expected.append(Cp932(line)).append("\n");
  expected += Lines({"[href]", std::string("Extention=") + kHrefExtensions,
                     std::string("Template=") + kHrefTemplate, "[img]",
                     std::string("Extention=") + kImgExtensions,
                     std::string("Template=") + kImgTemplate}) +
              Video();
  EXPECT_EQ(File(), expected);
}

TEST_F(SettingsFileTest, LongValueIsUsedAndWrittenWhole) {
  std::string long_template(3000, 'x');
  File() = "[img]\nTemplate=" + long_template + "\n";
  EXPECT_EQ(Run().img_template, long_template);
  EXPECT_EQ(File(), Lines({"[img]", "Template=" + long_template,
                           std::string("Extention=") + kImgExtensions, "[href]",
                           std::string("Extention=") + kHrefExtensions,
                           std::string("Template=") + kHrefTemplate}) +
                        Video() + Help());
}

// Line ends as the Windows profile functions read them: a lone CR ends a
// line, and a CR before the line's end is no part of the value, so the
// second run reads what the first one did.
TEST_F(SettingsFileTest, EveryLineEndReadsTheSameOnEveryRun) {
  const std::string files[] = {
      "[href]\rExtention=.RAR;\rTemplate=<#NAME#>\r",
      "[href]\r\nExtention=.RAR;\r \r\nTemplate=<#NAME#>\r",
      "[href]\nTemplate=<#NAME#>\r \nExtention=.RAR;\r",
  };
  for (const std::string& file : files) {
    File() = file;
    for (int run = 1; run <= 2; ++run) {
      Settings s = Run();
      EXPECT_EQ(s.href_extensions, ".rar;") << file << run;
      EXPECT_EQ(s.href_template, "<#NAME#>") << file << run;
      EXPECT_EQ(s.img_template, kImgTemplate) << file << run;
    }
  }
  File() = files[0];
  Run();
  EXPECT_EQ(File(), Lines({"[href]", "Extention=.rar;", "Template=<#NAME#>",
                           "[img]", std::string("Extention=") + kImgExtensions,
                           std::string("Template=") + kImgTemplate},
                          "\r") +
                        Video("\r") + Help("\r"));
}

TEST_F(SettingsFileTest, RefusedWriteEndsWritingAndKeepsWhatWasRead) {
  const std::string before = "[href]\nExtention=.ZIP;\n[img]\nTemplate=<I>\n";
  // What the file holds after that many writes were allowed.
  const std::pair<int, std::string> cases[] = {
      {0, before},
      {1, "[href]\nExtention=.zip;\n[img]\nTemplate=<I>\n"},
      {5, Lines({"[href]", "Extention=.zip;",
                 std::string("Template=") + kHrefTemplate, "[img]",
                 "Template=<I>", std::string("Extention=") + kImgExtensions,
                 "[video]", std::string("Extention=") + kVideoExtensions})},
  };
  for (const auto& [allowed, after] : cases) {
    File() = before;
    profiles.writes = 0;
    profiles.refused_write = allowed + 1;
    Settings s = Run();
    EXPECT_EQ(s.href_extensions, ".zip;") << allowed;
    EXPECT_EQ(s.href_template, kHrefTemplate) << allowed;
    EXPECT_EQ(s.img_template, "<I>") << allowed;
    EXPECT_EQ(s.img_extensions, kImgExtensions) << allowed;
    EXPECT_EQ(File(), after) << allowed;
  }
}

TEST_F(SettingsFileTest, EverySectionThatListsExtensionsIsAKindOfItsOwn) {
  File() =
      Lines({"[pdf]", "Extention=.PDF;",
             "Template=<a href=\"#PATH_URL#\">#NAME#</a>", "[notes]", "keep=1",
             "[Fonts]", "Extention=.woff2;.TTF;", "[HREF]", "Extention=.zip;",
             "[Video]", "Template=<v>", "[site]", "Root=..\\site; D:\\WWW"});
  Settings s = Run();
  ASSERT_EQ(s.own_kinds.size(), 2u);
  EXPECT_EQ(s.own_kinds[0].section, "pdf");
  EXPECT_EQ(s.own_kinds[0].extensions, ".pdf;");
  EXPECT_EQ(s.own_kinds[0].template_text, "<a href=\"#PATH_URL#\">#NAME#</a>");
  EXPECT_EQ(s.own_kinds[1].section, "Fonts");
  EXPECT_EQ(s.own_kinds[1].extensions, ".woff2;.ttf;");
  EXPECT_EQ(s.own_kinds[1].template_text, kHrefTemplate);
  EXPECT_EQ(s.href_extensions, ".zip;");
  EXPECT_EQ(s.video_extensions, kVideoExtensions);
  EXPECT_EQ(s.video_template, "<v>");
  EXPECT_EQ(s.site_roots, "..\\site; D:\\WWW");
  // Lists come back lower-cased and a missing template with the link's;
  // the program's sections are found in any case, [site] is only read.
  EXPECT_EQ(File(),
            Lines({"[pdf]", "Extention=.pdf;",
                   "Template=<a href=\"#PATH_URL#\">#NAME#</a>", "[notes]",
                   "keep=1", "[Fonts]", "Extention=.woff2;.ttf;",
                   std::string("Template=") + kHrefTemplate, "[HREF]",
                   "Extention=.zip;", std::string("Template=") + kHrefTemplate,
                   "[Video]", "Template=<v>",
                   std::string("Extention=") + kVideoExtensions, "[site]",
                   "Root=..\\site; D:\\WWW", "[img]",
                   std::string("Extention=") + kImgExtensions,
                   std::string("Template=") + kImgTemplate}) +
                Help());
  EXPECT_EQ(Run().own_kinds.size(), 2u) << "the second run reads the same";
}

TEST_F(SettingsFileTest, EnglishHelpForEveryPlaceholderAfterTheFirstLines) {
  fake.locale.shows_japanese = false;
  Run();
  const std::string& file = File();
  const std::string_view in_order[] = {
      "[help]\nFunction=copies the information of the dropped files to the "
      "clipboard, following the template\nKinds=a section with Extention= and "
      "Template= adds a kind, for instance [pdf] with the two lines "
      "Extention=.pdf; and Template=<a href=\"#PATH_URL#\">#NAME_HTML#</a>\n"
      "Site=",
      "[tag_help]\n#NAME#=file name\n#SIZE#=size of the file (byte)\n"
      "#WIDTH#=width of the picture\n#HEIGHT#=height of the picture\n"
      "#DIR1#=name of the folder one level up\n"
      "#DIR2#=name of the folder two levels up\n#CRLF#=line break\n"
      "#NAME_URL#=",
      "\n#DURATION#=length of the video (m:ss, h:mm:ss from one hour, parts "
      "of a second dropped; empty when there is none)\n#PATH_URL#=",
  };
  std::size_t at = 0;
  for (std::string_view part : in_order) {
    at = file.find(part, at);
    ASSERT_NE(at, std::string::npos) << part;
  }
  EXPECT_EQ(file.find("\x83"), std::string::npos) << "no Japanese";
}

// The settings meet the arguments in one encoding: the file's own bytes when
// the run's text is too, else UTF-8 (the fake locale's bytes are Latin-1,
// in which 0xE9 is U+00E9, C3 A9 in UTF-8); the file keeps its own bytes.
TEST_F(SettingsFileTest, SettingsComeInTheRunsEncodingTheFileKeepsItsBytes) {
  const struct {
    text::Encoding run;
    const char* href_template;
    text::Encoding settings;
  } cases[] = {
      {text::Encoding::kCodePage, "<\xE9>", text::Encoding::kCodePage},
      {text::Encoding::kUtf8, "<\xC3\xA9>", text::Encoding::kUtf8},
  };
  for (const auto& c : cases) {
    File() = "[href]\nTemplate=<\xE9>\n";
    SettingsFile file = OpenSettingsFile(fake.platform);
    const text::Encoded<Settings> read = ReadSettings(file, fake.locale, c.run);
    CompleteSettingsFile(file, fake.locale);
    EXPECT_EQ(read.value.href_template, c.href_template);
    EXPECT_EQ(read.encoding, c.settings);
    EXPECT_NE(File().find("Template=<\xE9>\n"), std::string::npos) << File();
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
