// Template expansion: placeholders in any case, values never searched again.
#include "snippet/template.h"

#include <gtest/gtest.h>

namespace tagclip::snippet {
namespace {

const TemplateRules kRules{text::CodePage::Cp932(), text::UpperCaseAscii};
// A western locale: every byte a character of its own.
const TemplateRules kSingleByte{text::CodePage{}, text::UpperCaseAscii};
// The Linux program's UTF-8, whatever the locale.
const TemplateRules kUtf8{text::CodePage::Utf8(), text::UpperCaseAscii};

std::string Expand(std::string_view templ, const FileFacts& facts,
                   const TemplateRules& rules) {
  return Template(templ, rules).Expand(facts);
}

FileFacts Facts(std::string name = "a.zip") {
  FileFacts f;
  f.name = std::move(name);
  f.name_without_extension = f.name.substr(0, f.name.rfind('.'));
  f.size = "1,234";
  f.bytes = 1234;
  f.dir1 = "Docs";
  f.dir2 = "Data";
  return f;
}

TEST(Template, DefaultTemplates) {
  EXPECT_EQ(Expand("<p><a target=\"download\" href=\"#DIR1#/#NAME#\">"
                   "#NAME#(#SIZE#bytes)</a>",
                   Facts("report.zip"), kRules),
            "<p><a target=\"download\" href=\"Docs/report.zip\">"
            "report.zip(1,234bytes)</a>");
  FileFacts photo = Facts("photo.png");
  photo.dir1 = "Pics";
  photo.width = 640;
  photo.height = 480;
  EXPECT_EQ(Expand("<p>#CRLF#<br><img src=\"#DIR1#/#NAME#\" "
                   "width=#WIDTH# height=#HEIGHT#>",
                   photo, kRules),
            "<p>\r\n<br><img src=\"Pics/photo.png\" width=640 height=480>");
}

TEST(Template, PlaceholderMatching) {
  struct {
    const char* templ;
    const char* snippet;
  } cases[] = {
      {"#name# #Name# #dir1# #DiR2#", "a.zip a.zip Docs Data"},
      {"Keep CASE #size#", "Keep CASE 1,234"},
      {"#NAME#NAME#", "a.zipNAME#"},
      {"##NAME##", "#a.zip#"},
      {"#SIZE", "#SIZE"},
      {"#FOO# #NAME", "#FOO# #NAME"},
      {"#CRLF##CRLF#", "\r\n\r\n"},
      // Every occurrence, left to right and without overlap.
      {"#NAME#NAME#name#", "a.zipNAMEa.zip"},
      {"#WIDTH#x#HEIGHT#", "0x0"},
      {"", ""},
      {"no placeholders", "no placeholders"},
      // A match never begins at the second byte of a double-byte character:
      // 0x81 0x23 is one character, so "#NAME#" begins only after it.
      {"\x81#NAME#", "\x81#NAME#"},
      {"\x81\x40#NAME#",
       "\x81\x40"
       "a.zip"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Expand(c.templ, Facts(), kRules), c.snippet) << c.templ;
}

TEST(Template, InsertedValuesAreNeverSearchedAgain) {
  struct {
    const char* name;
    const char* dir1;
    const char* templ;
    const char* snippet;
  } cases[] = {
      {"#SIZE#.zip", "Docs", "#NAME#", "#SIZE#.zip"},
      {"#name#.zip", "Docs", "#NAME#", "#name#.zip"},
      {"a.zip", "#DIR2#", "#DIR1#", "#DIR2#"},
      {"a#CRLF#.zip", "Docs", "#NAME#", "a#CRLF#.zip"},
      // No placeholder is formed from a value and the template beside it.
      {"a#", "Docs", "#NAME#SIZE#", "a#SIZE#"},
      {"#", "Docs", "#NAME#CRLF#", "#CRLF#"},
  };
  for (const auto& c : cases) {
    FileFacts f = Facts(c.name);
    f.dir1 = c.dir1;
    EXPECT_EQ(Expand(c.templ, f, kRules), c.snippet) << c.name;
  }
}

TEST(Template, EmptyValuesGiveEmptySnippets) {
  FileFacts f = Facts();
  f.dir2 = "";
  EXPECT_EQ(Expand("#DIR2#", f, kRules), "");
  f.width = -5;  // written as a signed number
  EXPECT_EQ(Expand("#WIDTH#", f, kRules), "-5");
}

TEST(Template, TheFormsForPages) {
  FileFacts f = Facts("say \"hi\" & <bye>.png");
  f.dir1 = "My Photos";
  f.dir2 = "Tom's";
  f.width = 101;
  f.height = 51;
  struct {
    const char* templ;
    const char* snippet;
  } cases[] = {
      {"#NAME_URL#", "say%20%22hi%22%20%26%20%3Cbye%3E.png"},
      {"#DIR1_URL#", "My%20Photos"},
      {"#DIR2_URL#", "Tom%27s"},
      {"#NAME_HTML#", "say &quot;hi&quot; &amp; &lt;bye&gt;.png"},
      {"#DIR1_HTML#", "My Photos"},
      {"#DIR2_HTML#", "Tom&#39;s"},
      {"#NAME_NO_EXT#", "say \"hi\" & <bye>"},
      {"#NAME_NO_EXT_HTML#", "say &quot;hi&quot; &amp; &lt;bye&gt;"},
      {"#SIZE_READABLE#", "1.2 KB"},
      {"#WIDTH_CSS#x#HEIGHT_CSS#", "101x51"},  // no density mark
      // In any letter case, like the seven.
      {"#name_url# #Dir1_Html# #size_readable# #Width_Css#",
       "say%20%22hi%22%20%26%20%3Cbye%3E.png My Photos 1.2 KB 101"},
      {"<img src=\"#DIR1_URL#/#NAME_URL#\" alt=\"#NAME_NO_EXT_HTML#\">",
       "<img src=\"My%20Photos/say%20%22hi%22%20%26%20%3Cbye%3E.png\" "
       "alt=\"say &quot;hi&quot; &amp; &lt;bye&gt;\">"},
      // Unfinished or unknown words stay.
      {"#NAME_URL #URL# #NAME_EXT# #SIZE_READ#",
       "#NAME_URL #URL# #NAME_EXT# #SIZE_READ#"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Expand(c.templ, f, kSingleByte), c.snippet) << c.templ;

  // The readable size with the locale's decimal separator; none when the
  // size could not be read.
  const TemplateRules comma{text::CodePage::Cp932(), text::UpperCaseAscii, ","};
  EXPECT_EQ(Expand("#SIZE_READABLE#", f, comma), "1,2 KB");
  f.bytes = std::nullopt;
  EXPECT_EQ(Expand("[#SIZE_READABLE#]", f, comma), "[]");
}

TEST(Template, TheSevenAreFoundFirstSoTheirTemplatesKeepTheirSnippets) {
  // What these gave before the forms for pages existed, they give still: a
  // placeholder of the seven takes its '#' before a longer word can.
  struct {
    const char* templ;
    const char* snippet;
  } cases[] = {
      {"#NAME#_URL#", "a.zip_URL#"},
      {"#SIZE#READABLE#", "1,234READABLE#"},
      {"#WIDTH#_CSS#", "0_CSS#"},
      {"#DIR1#_HTML#", "Docs_HTML#"},
      {"#NAME_URL#NAME#", "#NAME_URLa.zip"},
      {"#NAME_URL#SIZE#", "#NAME_URL1,234"},
      {"#NAME#NAME_NO_EXT#", "a.zipNAME_NO_EXT#"},
      {"#NAME_NO_EXT#_HTML#", "a_HTML#"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Expand(c.templ, Facts(), kRules), c.snippet) << c.templ;
}

TEST(Template, LengthAndSitePathInAnyKindOfTemplate) {
  FileFacts f = Facts("clip.mp4");
  f.width = 1280;
  f.height = 720;
  f.duration = 754.9;
  f.path_url = "/video/clip.mp4";
  struct {
    const char* templ;
    const char* snippet;
  } cases[] = {
      {"<video src=\"#PATH_URL#\" width=#WIDTH# height=#HEIGHT# controls>"
       "</video> (#DURATION#)",
       "<video src=\"/video/clip.mp4\" width=1280 height=720 controls>"
       "</video> (12:34)"},
      {"#duration#|#Path_Url#", "12:34|/video/clip.mp4"},
      // The seven keep their '#' before the longer words.
      {"#NAME#DURATION#", "clip.mp4DURATION#"},
      {"#DIR1#PATH_URL#", "DocsPATH_URL#"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Expand(c.templ, f, kRules), c.snippet) << c.templ;
  // Neither is searched in the values of others.
  FileFacts named = Facts("#DURATION#.png");
  named.path_url = "/#PATH_URL#";
  EXPECT_EQ(Expand("#NAME# #PATH_URL# [#DURATION#]", named, kRules),
            "#DURATION#.png /#PATH_URL# []");
}

TEST(Template, TellsWhichPlaceholdersItHolds) {
  EXPECT_TRUE(Template("<a href=\"#path_url#\">", kRules).Holds("#PATH_URL#"));
  EXPECT_FALSE(Template("#NAME#PATH_URL#", kRules).Holds("#PATH_URL#"));
  EXPECT_FALSE(Template("#NAME#", kRules).Holds("#PATH_URL#"));
}

TEST(Template, FormsAreNeverFormedFromInsertedValues) {
  struct {
    const char* name;
    const char* templ;
    const char* snippet;
  } cases[] = {
      {"#NAME_URL#.png", "#NAME#", "#NAME_URL#.png"},
      {"#SIZE_READABLE#.png", "#NAME_HTML#", "#SIZE_READABLE#.png"},
      {"a#", "#NAME#NAME_URL#", "a#NAME_URL#"},
      {"#", "#NAME_HTML#WIDTH_CSS#", "#WIDTH_CSS#"},
      {"x#", "#NAME_URL#URL#", "x%23URL#"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Expand(c.templ, Facts(c.name), kRules), c.snippet) << c.name;
}

TEST(Template, UrlFormEscapesEveryByteThatBreaksARelativeUrl) {
  struct {
    const char* name;
    const char* url;
  } cases[] = {
      {"no#1.png", "no%231.png"},
      {"what?.png", "what%3F.png"},
      {"50%20off.png", "50%2520off.png"},
      {"say \"hi\".png", "say%20%22hi%22.png"},
      {"<a>.png", "%3Ca%3E.png"},
      {"it's.png", "it%27s.png"},
      {"`x`.png", "%60x%60.png"},
      {"R&amp;D.png", "R%26amp;D.png"},  // "&amp;" would be read as "&"
      {"c:d.png", "c%3Ad.png"},          // "c:" would be a scheme
      {"a\\b.png", "a%5Cb.png"},         // a browser reads '\' as '/'
      {"tab\there\r\n.png", "tab%09here%0D%0A.png"},
      {"\x01\x1f\x7f.png", "%01%1F%7F.png"},
      // Everything else as it is, for the page's charset to read.
      {"a-b_c.d~e!$()*+,;=@[]^{|}/.png", "a-b_c.d~e!$()*+,;=@[]^{|}/.png"},
      // UTF-8: 日本 語 and é.
      {"\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E.png",
       "\xE6\x97\xA5\xE6\x9C\xAC%20\xE8\xAA\x9E.png"},
      {"caf\xC3\xA9.png", "caf\xC3\xA9.png"},
      {"\x80\xFF.png", "\x80\xFF.png"},
  };
  for (const auto& c : cases) {
    FileFacts f = Facts(c.name);
    f.dir1 = c.name;
    f.dir2 = c.name;
    EXPECT_EQ(Expand("#NAME_URL#", f, kSingleByte), c.url) << c.name;
    EXPECT_EQ(Expand("#DIR1_URL#", f, kSingleByte), c.url) << c.name;
    EXPECT_EQ(Expand("#DIR2_URL#", f, kSingleByte), c.url) << c.name;
  }
}

TEST(Template, UrlFormOfUtf8TextEncodesWhatTheCodePageLacks) {
  // UTF-8 text of a Windows run: 価格 is held by the code page, ¥ and 😀
  // are not, and go as the %XX of their UTF-8 bytes.
  TemplateRules rules = kSingleByte;
  rules.url_keeps = [](std::string_view c) {
    return c != "\xC2\xA5" && c != "\xF0\x9F\x98\x80";
  };
  FileFacts f = Facts(
      "\xE4\xBE\xA1\xE6\xA0\xBC\xC2\xA5"
      "500 #1.png");
  f.dir1 = "\xF0\x9F\x98\x80 \xE5\x86\x99";
  EXPECT_EQ(Expand("#DIR1_URL#/#NAME_URL# #NAME#", f, rules),
            "%F0%9F%98%80%20\xE5\x86\x99/\xE4\xBE\xA1\xE6\xA0\xBC%C2%A5"
            "500%20%231.png \xE4\xBE\xA1\xE6\xA0\xBC\xC2\xA5"
            "500 #1.png");
}

TEST(Template, Cp932SecondBytesAreNeverEscaped) {
  struct {
    const char* name;
    const char* url;
    const char* html;
  } cases[] = {
      // ソ 83 5C and 表 95 5C end in the byte of '\'; ポ 83 7C in that of
      // '|'; ～ 81 60 in that of '`'.
      {"\x83\x5c\x95\x5c.png", "\x83\x5c\x95\x5c.png", "\x83\x5c\x95\x5c.png"},
      {"\x83\x7c|.png", "\x83\x7c|.png", "\x83\x7c|.png"},
      {"\x81\x60`.png", "\x81\x60%60.png", "\x81\x60`.png"},
      // 　 (81 40) and a blank; the bytes around a character still escaped.
      {"\x81\x40 #\x83\x5c#.png", "\x81\x40%20%23\x83\x5c%23.png",
       "\x81\x40 #\x83\x5c#.png"},
      {"\x83\x5c&\x83\x7c<'.png", "\x83\x5c%26\x83\x7c%3C%27.png",
       "\x83\x5c&amp;\x83\x7c&lt;&#39;.png"},
      // Half-width katakana are single bytes.
      {"\xB1\xB2.png", "\xB1\xB2.png", "\xB1\xB2.png"},
  };
  for (const auto& c : cases) {
    FileFacts f = Facts(c.name);
    f.dir1 = c.name;
    EXPECT_EQ(Expand("#NAME_URL#", f, kRules), c.url) << c.name;
    EXPECT_EQ(Expand("#DIR1_URL#", f, kRules), c.url) << c.name;
    EXPECT_EQ(Expand("#NAME_HTML#", f, kRules), c.html) << c.name;
    EXPECT_EQ(Expand("#DIR1_HTML#", f, kRules), c.html) << c.name;
  }
  // In a western code page the same bytes are characters of their own.
  FileFacts f = Facts("\x83\x5c.png");
  EXPECT_EQ(Expand("#NAME_URL#", f, kSingleByte), "\x83%5C.png");
}

TEST(Template, UrlFormOfUtf8TextEscapesEveryByteOutsideAValidSequence) {
  struct {
    const char* name;
    const char* url;
  } cases[] = {
      // Shift_JIS ソフト and Latin-1 café on a Linux disk.
      {"\x83\x5C\x83t\x83g.png", "%83%5C%83t%83g.png"},
      {"caf\xE9.jpg", "caf%E9.jpg"},
      // Valid UTF-8 stays for the page's own charset to read: 子供, é, 😀.
      {"\xE5\xAD\x90\xE4\xBE\x9B.jpg", "\xE5\xAD\x90\xE4\xBE\x9B.jpg"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80.png",
       "caf\xC3\xA9%20\xF0\x9F\x98\x80.png"},
      // Both in one name; a cut sequence, an overlong '/' and a surrogate.
      {"\xC3\xA9\xE9\xE5\xAD.png", "\xC3\xA9%E9%E5%AD.png"},
      {"\xC0\xAF\xED\xA0\x80.png", "%C0%AF%ED%A0%80.png"},
      {"\x80\xFF #.png", "%80%FF%20%23.png"},
  };
  for (const auto& c : cases) {
    FileFacts f = Facts(c.name);
    f.dir1 = c.name;
    f.dir2 = c.name;
    EXPECT_EQ(Expand("#NAME_URL#|#DIR1_URL#|#DIR2_URL#", f, kUtf8),
              std::string(c.url) + "|" + c.url + "|" + c.url)
        << c.name;
    // The other forms keep the bytes as they are.
    EXPECT_EQ(Expand("#NAME#", f, kUtf8), c.name);
  }
}

TEST(Template, EmptyFolderAtARootIsADotInTheUrlForms) {
  // "#DIR2_URL#/#DIR1_URL#/#NAME_URL#" must not begin with "//", which a
  // browser takes for a host: //evil.example.png is file://evil.example.png/.
  struct {
    const char* dir1;
    const char* dir2;
    const char* url;
    const char* plain;
  } cases[] = {
      {"", "", "././evil.example.png", "//evil.example.png"},
      {"tmp", "", "./tmp/evil.example.png", "/tmp/evil.example.png"},
      {"b", "a", "a/b/evil.example.png", "a/b/evil.example.png"},
  };
  for (const TemplateRules* rules : {&kUtf8, &kSingleByte, &kRules}) {
    for (const auto& c : cases) {
      FileFacts f = Facts("evil.example.png");
      f.dir1 = c.dir1;
      f.dir2 = c.dir2;
      EXPECT_EQ(Expand("#DIR2_URL#/#DIR1_URL#/#NAME_URL#", f, *rules), c.url);
      EXPECT_EQ(Expand("#DIR2#/#DIR1#/#NAME#", f, *rules), c.plain);
      EXPECT_EQ(Expand("#DIR2_HTML#/#DIR1_HTML#/#NAME_HTML#", f, *rules),
                c.plain);
    }
  }
}

TEST(Template, HtmlFormEscapesTheFiveMarkupCharacters) {
  struct {
    const char* name;
    const char* html;
  } cases[] = {
      {"a&b.png", "a&amp;b.png"},
      {"&amp;.png", "&amp;amp;.png"},
      {"<b>.png", "&lt;b&gt;.png"},
      {"say \"hi\".png", "say &quot;hi&quot;.png"},
      {"it's.png", "it&#39;s.png"},
      {"no#1 what? 50%20off `x`.png", "no#1 what? 50%20off `x`.png"},
      {"\xE6\x97\xA5&\xC3\xA9.png", "\xE6\x97\xA5&amp;\xC3\xA9.png"},
  };
  for (const auto& c : cases) {
    FileFacts f = Facts(c.name);
    f.dir2 = c.name;
    EXPECT_EQ(Expand("#NAME_HTML#", f, kSingleByte), c.html) << c.name;
    EXPECT_EQ(Expand("#DIR2_HTML#", f, kSingleByte), c.html) << c.name;
  }
  FileFacts f = Facts("a&b.tar.gz");
  f.name_without_extension = "a&b.tar";
  EXPECT_EQ(Expand("#NAME_NO_EXT# #NAME_NO_EXT_HTML#", f, kRules),
            "a&b.tar a&amp;b.tar");
}

TEST(Template, CssSizeOfHighDensityPictures) {
  // Browsers report a 2x or 3x picture's natural size divided and rounded
  // down: 101 by 51 at 2x is 50 by 25, at 3x 33 by 17.
  struct {
    const char* stem;
    int width, height;
    const char* css;
  } cases[] = {
      {"logo@2x", 100, 50, "50x25"},
      {"logo@2x", 101, 51, "50x25"},
      {"logo@3x", 101, 51, "33x17"},
      {"logo@3x", 2, 1, "0x0"},
      {"LOGO@2X", 64, 32, "32x16"},
      {"logo", 101, 51, "101x51"},
      {"logo@1x", 101, 51, "101x51"},
      {"logo@4x", 100, 100, "100x100"},
      {"logo@2x-dark", 100, 100, "100x100"},
      {"logo@2xx", 100, 100, "100x100"},
      {"@2x", 100, 100, "50x50"},
      {"logo@2x", 0, 0, "0x0"},  // not measured, or a download link
      // 81 40 is the CP932 blank, not '@'.
      {"logo\x81@2x", 100, 100, "100x100"},
      {"\x83\x5c@2x", 100, 100, "50x50"},
  };
  for (const auto& c : cases) {
    FileFacts f = Facts(std::string(c.stem) + ".png");
    f.name_without_extension = c.stem;
    f.width = c.width;
    f.height = c.height;
    EXPECT_EQ(Expand("#WIDTH_CSS#x#HEIGHT_CSS#", f, kRules), c.css) << c.stem;
    EXPECT_EQ(Expand("#WIDTH#x#HEIGHT#", f, kRules),
              std::to_string(c.width) + "x" + std::to_string(c.height));
  }
}

}  // namespace
}  // namespace tagclip::snippet
