// Template expansion: placeholders in any case, values never searched again.
#include "snippet/template.h"

#include <gtest/gtest.h>

namespace tagclip::snippet {
namespace {

const TemplateRules kRules{text::CodePage::Cp932(), text::UpperCaseAscii};

std::string Expand(std::string_view templ, const FileFacts& facts,
                   const TemplateRules& rules) {
  return Template(templ, rules).Expand(facts);
}

FileFacts Facts(std::string name = "a.zip") {
  FileFacts f;
  f.name = std::move(name);
  f.size = "1,234";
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

}  // namespace
}  // namespace tagclip::snippet
