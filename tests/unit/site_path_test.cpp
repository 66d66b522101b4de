// A file's path from the site's root folders, and its file: URL.
#include "snippet/site_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tagclip::snippet {
namespace {

// The backslash and the colon both end a folder name here, and names are compared after an
// ASCII-only upper-casing. The code page tells a separator from the second byte of a character:
// 0x83 0x5C is one CP932 character, though 0x5C alone is a backslash.
const SiteRules kWindows{
    {"\\:", text::CodePage::Cp932()}, true, text::UpperCaseAscii, {}};
// The empty function leaves names as they are, so /srv/SITE is not below /srv/site.
const SiteRules kPosix{{"/", text::CodePage::Utf8()}, false, {}, {}};

// The expected URL keeps the bytes of the path's own code page: characters outside ASCII stay raw,
// while a blank or a number sign becomes %20 or %23.
struct RootCase {
  std::vector<std::string> roots;
  const char* path;
  std::optional<std::string> url;  // none: no root holds it
};

void ExpectBelow(const RootCase& c, const SiteRules& rules) {
  EXPECT_EQ(PathBelowRoots(c.path, c.roots, rules), c.url) << c.path;
}

TEST(PathBelowRoots, WindowsNamesInAnyCaseAndEveryFormOfThePath) {
  const RootCase cases[] = {
      {{"D:\\site"}, "D:\\site\\img\\a.png", "/img/a.png"},
      {{"D:\\site\\"}, "D:\\site\\img\\a.png", "/img/a.png"},
      {{"d:\\SITE"}, "D:\\Site\\img\\a.png", "/img/a.png"},
      {{"D:\\site"}, "D:\\sitemap\\a.png", std::nullopt},
      {{"D:\\site"}, "D:\\other\\site\\a.png", std::nullopt},
      {{"D:\\site"}, "E:\\site\\a.png", std::nullopt},
      {{"D:\\"}, "D:\\img\\a.png", "/img/a.png"},
      // The deepest root that holds it, in whatever order they are given.
      {{"D:\\site", "D:\\site\\blog"}, "D:\\site\\blog\\p\\a.png", "/p/a.png"},
      {{"D:\\site\\blog", "D:\\site"}, "D:\\site\\blog\\p\\a.png", "/p/a.png"},
      {{"D:\\site\\blog", "D:\\site"}, "D:\\site\\img\\a.png", "/img/a.png"},
      // Long-path and network forms name what their plain forms name.
      {{"D:\\site"}, "\\\\?\\D:\\site\\a.png", "/a.png"},
      {{"\\\\?\\d:\\site"}, "D:\\site\\a.png", "/a.png"},
      {{"\\\\server\\share\\site"},
       "\\\\?\\UNC\\server\\share\\site\\a b.png",
       "/a%20b.png"},
      {{"\\\\?\\unc\\SERVER\\share"},
       "\\\\server\\share\\x\\a.png",
       "/x/a.png"},
      {{"\\\\server\\share"}, "\\\\server\\shared\\a.png", std::nullopt},
      // CP932: "サイト" as the root, "写真 #1.png" below it; "ソ" ends in
      // the byte of "\" and is no separator, "ソ表" is another folder.
      {{"D:\\\x83\x54\x83\x43\x83\x67"},
       "D:\\\x83\x54\x83\x43\x83\x67\\\x8E\xCA\x90\x5E #1.png",
       "/\x8E\xCA\x90\x5E%20%231.png"},
      {{"D:\\\x83\x5C"}, "D:\\\x83\x5C\\a.png", "/a.png"},
      {{"D:\\\x83\x5C"}, "D:\\\x83\x5C\x95\x5C\\a.png", std::nullopt},
      {{"D:\\site"}, "D:\\site\\\x83\x5C\\a.png", "/\x83\x5C/a.png"},
      {{}, "D:\\site\\a.png", std::nullopt},
  };
  for (const RootCase& c : cases) ExpectBelow(c, kWindows);
}

TEST(PathBelowRoots, PosixNamesAsTheyAre) {
  const RootCase cases[] = {
      {{"/srv/site"},
       "/srv/site/img/\xE5\x86\x99\xE7\x9C\x9F #1.png",
       "/img/\xE5\x86\x99\xE7\x9C\x9F%20%231.png"},
      {{"/srv/site/"}, "/srv/site/a.png", "/a.png"},
      {{"/srv/site"}, "/srv/SITE/a.png", std::nullopt},
      {{"/srv/site"}, "/srv/sitemap/a.png", std::nullopt},
      {{"/"}, "/srv/a.png", "/srv/a.png"},
      {{"/srv", "/srv/site"}, "/srv/site/a.png", "/a.png"},
      // A backslash is part of a name here, and "%" is escaped as always.
      {{"/srv/site"}, "/srv/site/a\\b%.png", "/a%5Cb%25.png"},
  };
  for (const RootCase& c : cases) ExpectBelow(c, kPosix);
}

// A server path has its host after two slashes; a drive path has an empty host and then its own
// slash. The members are references to the two constants above, which outlive the table.
TEST(FileUrl, ThreeSlashesBeforeADriveOrAFolderTheServerAsHost) {
  const struct {
    const SiteRules& rules;
    const char* path;
    const char* url;
  } cases[] = {
      {kWindows, "C:\\Users\\a\\a b#1.png", "file:///C:/Users/a/a%20b%231.png"},
      {kWindows, "\\\\?\\C:\\x\\a.png", "file:///C:/x/a.png"},
      {kWindows, "\\\\server\\share\\a.png", "file://server/share/a.png"},
      {kWindows, "\\\\?\\UNC\\server\\share\\a.png",
       "file://server/share/a.png"},
      {kWindows, "C:\\", "file:///C:/"},
      {kWindows, "C:\\\x83\x5C\\a.png", "file:///C:/\x83\x5C/a.png"},
      {kPosix, "/home/u/\xE5\x86\x99\xE7\x9C\x9F #1.png",
       "file:///home/u/\xE5\x86\x99\xE7\x9C\x9F%20%231.png"},
      {kPosix, "/a?b.png", "file:///a%3Fb.png"},
      {kPosix, "/", "file:///"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileUrl(c.path, c.rules), c.url);
}

TEST(SplitRoots, AtSemicolonsBlanksAroundDroppedEmptyOnesLeftOut) {
  // Cut at the semicolons, the text gives five pieces, of which the third and the last are empty
  // and drop out. The blank inside D:\a b stays, because trimming takes the ends alone.
  EXPECT_EQ(SplitRoots(" D:\\a b ;site;;..\\up ;", text::CodePage::Cp932()),
            (std::vector<std::string>{"D:\\a b", "site", "..\\up"}));
  EXPECT_EQ(SplitRoots("", text::CodePage::Cp932()),
            std::vector<std::string>{});
  EXPECT_EQ(SplitRoots(";", text::CodePage::Cp932()),
            std::vector<std::string>{});
}

// D:site counts as absolute because the drive letter is enough. A forward slash counts on Windows
// too, though it is not among the separators of kWindows; on POSIX D:x is a plain relative name.
TEST(IsAbsolute, FromADriveOrASeparatorNotFromTheSettingsFolder) {
  const struct {
    const SiteRules& rules;
    const char* path;
    bool absolute;
  } cases[] = {
      {kWindows, "D:\\site", true},  {kWindows, "D:site", true},
      {kWindows, "\\site", true},    {kWindows, "/site", true},
      {kWindows, "\\\\s\\x", true},  {kWindows, "site", false},
      {kWindows, "..\\site", false}, {kWindows, "", false},
      {kPosix, "/srv", true},        {kPosix, "srv", false},
      {kPosix, "../srv", false},     {kPosix, "D:x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsAbsolute(c.path, c.rules), c.absolute) << c.path;
}

}  // namespace
}  // namespace tagclip::snippet
