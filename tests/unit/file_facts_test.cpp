// File facts from a path's text, the kind test and the size text.
#include "snippet/file_facts.h"

#include <gtest/gtest.h>

#include <limits>

namespace tagclip::snippet {
namespace {

// The colon separates too, so D:report.zip has the name report.zip. The code page is needed
// because the second byte of a CP932 character can equal the backslash.
const PathRules kWindows{"\\:", text::CodePage::Cp932()};
const PathRules kPosix{"/", text::CodePage()};

// What a path must give: dir1 is the folder that holds the file, dir2 the one above it, and ext
// includes its dot.
struct PathCase {
  const char* path;
  const char* name;
  const char* dir1;
  const char* dir2;
  const char* ext;
};

void ExpectFacts(const PathCase& c, const PathRules& rules) {
  SCOPED_TRACE(c.path);
  // The size plays no part here, so 0 will do. The extension is checked through its own function,
  // because the facts do not supply it in this test.
  FileFacts facts = TakeFileFacts(c.path, 0, rules, ",");
  EXPECT_EQ(facts.name, c.name);
  EXPECT_EQ(facts.dir1, c.dir1);
  EXPECT_EQ(facts.dir2, c.dir2);
  EXPECT_EQ(PathExtension(c.path, rules), c.ext);
}

TEST(FileFacts, WindowsPaths) {
  // In D:\Data\Docs\report.zip, dir1 is Docs and dir2 is Data; with one folder less, dir2 is
  // empty, because a drive does not count as a folder. A server or share name does count. A slash
  // is an ordinary character under these rules, so D:/x/y.zip has the name /x/y.zip.
  const PathCase cases[] = {
      {"D:\\Data\\Docs\\report.zip", "report.zip", "Docs", "Data", ".zip"},
      {"D:\\Docs\\report.zip", "report.zip", "Docs", "", ".zip"},
      {"D:\\report.zip", "report.zip", "", "", ".zip"},
      {"\\\\server\\share\\pub\\a.lzh", "a.lzh", "pub", "share", ".lzh"},
      {"\\\\server\\share\\a.lzh", "a.lzh", "share", "server", ".lzh"},
      {"report.zip", "report.zip", "", "", ".zip"},
      {"sub\\report.zip", "report.zip", "sub", "", ".zip"},
      {"D:report.zip", "report.zip", "", "", ".zip"},
      {"D:\\a.b\\archive", "archive", "a.b", "", ""},
      {"D:\\x\\photo.tar.gz", "photo.tar.gz", "x", "", ".gz"},
      {"D:/x/y.zip", "/x/y.zip", "", "", ".zip"},
      {"\\report.zip", "report.zip", "", "", ".zip"},
      {"D:\\x\\.zip", ".zip", "x", "", ".zip"},
      {"D:\\x\\name.", "name.", "x", "", "."},
      // ソ (83 5C) and 表 (95 5C) end in the byte of the backslash.
      {"D:\\up\\\x83\x5c\\\x95\x5c.zip", "\x95\x5c.zip", "\x83\x5c", "up",
       ".zip"},
      {"D:\\\x95\x5c\\a.zip", "a.zip", "\x95\x5c", "", ".zip"},
  };
  // The double-byte rows need the path read character by character from its start. A plain search
  // back for 5C would cut the last name in two and leave .zip as the name.
  for (const PathCase& c : cases) ExpectFacts(c, kWindows);
}

TEST(FileFacts, PosixPaths) {
  // The dot in /x.y/archive belongs to the folder, so the file has no extension: the search for a
  // dot must stop at the last separator.
  const PathCase cases[] = {
      {"/home/u/Docs/report.zip", "report.zip", "Docs", "u", ".zip"},
      {"/Docs/report.zip", "report.zip", "Docs", "", ".zip"},
      {"/report.zip", "report.zip", "", "", ".zip"},
      {"report.zip", "report.zip", "", "", ".zip"},
      {"sub/report.zip", "report.zip", "sub", "", ".zip"},
      // A backslash or colon is an ordinary byte in a name here.
      {"/x/a\\b:c.zip", "a\\b:c.zip", "x", "", ".zip"},
      {"/x.y/archive", "archive", "x.y", "", ""},
  };
  for (const PathCase& c : cases) ExpectFacts(c, kPosix);
}

TEST(FindKind, IsASubstringSearchOfTheLowerCasedExtension) {
  const text::CodePage cp = text::CodePage::Cp932();
  const char* href = ".zip;.lzh;";
  const char* img = ".png;.jpg;.gif;";
  // .z is found inside .zip; and .zip; even takes in the list's semicolon, while .jpeg is not part
  // of .jpg; and so fails. A lone dot would be found in any dotted list and an empty text in all
  // of them, so both are ruled out as special cases.
  struct {
    const char* ext;
    FileKind kind;
  } cases[] = {
      {".zip", FileKind::kHref},  {".ZIP", FileKind::kHref},
      {".Zip", FileKind::kHref},  {".z", FileKind::kHref},
      {".zi", FileKind::kHref},   {".l", FileKind::kHref},
      {".lz", FileKind::kHref},   {".", FileKind::kNone},
      {".zip;", FileKind::kHref}, {".p", FileKind::kImg},
      {".jp", FileKind::kImg},    {".gi", FileKind::kImg},
      {".PNG", FileKind::kImg},   {".jpeg", FileKind::kNone},
      {".tif", FileKind::kNone},  {".ip", FileKind::kNone},
      {"", FileKind::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindKind(c.ext, href, img, cp), c.kind) << c.ext;

  // The download list is asked first, so it wins where both lists name the extension.
  EXPECT_EQ(FindKind(".png", ".png;", ".png;", cp), FileKind::kHref)
      << "listed for both kinds";
  // The extension is looked up with its dot, so an entry without one cannot match.
  EXPECT_EQ(FindKind(".zip", "zip;lzh;", "", cp), FileKind::kNone)
      << "a list without dots";
  // The second byte of a double-byte character is not lower-cased, on
  // either side.
  EXPECT_EQ(FindKind(".\x83\x41", ".\x83\x41;", "", cp), FileKind::kHref);
  // 0x41 is the letter A when read alone. Lower-casing byte by byte would turn it into 0x61 and
  // make these two different characters equal.
  EXPECT_EQ(FindKind(".\x83\x41", ".\x83\x61;", "", cp), FileKind::kNone);
}

TEST(FindKind, TriesEveryListInTurnTheFirstThatNamesItWins) {
  const text::CodePage cp = text::CodePage::Cp932();
  // The program's three kinds, then two of the user's.
  const std::string_view lists[] = {".zip;.lzh;", ".png;.jpg;.gif;",
                                    ".mp4;.webm;.mov;.m4v;.mkv;", ".pdf;.zip;",
                                    ".woff2;.pdf;.ttf;"};
  struct {
    const char* ext;
    std::optional<std::size_t> kind;
  } cases[] = {
      {".zip", 0},         {".PNG", 1},        {".MOV", 2},
      {".webm", 2},        {".pdf", 3},        {".Pdf", 3},
      {".woff2", 4},       {".TTF", 4},        {".ogg", std::nullopt},
      {".", std::nullopt}, {"", std::nullopt}, {".woff", 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindKind(c.ext, lists, cp), c.kind) << c.ext;
  EXPECT_EQ(FindKind(".pdf", {}, cp), std::nullopt) << "no kinds at all";
}

TEST(FormatDuration, MinutesAndSecondsHoursFromOneHourOnPartsDropped) {
  // Fractions are cut, not rounded: 59.999 stays 0:59. 754.2 is 12 times 60 plus 34, so 12:34.
  // Negative, infinite, NaN and huge values give an empty text and have to be sorted out before
  // any conversion to an integer, which C++ leaves undefined for a value out of range.
  struct {
    std::optional<double> seconds;
    const char* text;
  } cases[] = {
      {0.0, "0:00"},
      {0.4, "0:00"},
      {9.99, "0:09"},
      {10.5, "0:10"},
      {59.999, "0:59"},
      {60.0, "1:00"},
      {61.0, "1:01"},
      {754.2, "12:34"},
      {3599.9, "59:59"},
      {3600.0, "1:00:00"},
      {3661.5, "1:01:01"},
      {36000.0, "10:00:00"},
      {360000.0, "100:00:00"},
      {std::nullopt, ""},
      {-1.0, ""},
      {std::numeric_limits<double>::infinity(), ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {1e300, ""},
  };
  // A missing value is printed as -2 because -1 is itself one of the cases.
  for (const auto& c : cases)
    EXPECT_EQ(FormatDuration(c.seconds), c.text)
        << (c.seconds ? *c.seconds : -2);
}

TEST(FormatByteCount, GroupsOfThreeWithTheLocalesSeparator) {
  // Groups are counted from the right, so 1234567 splits into 1, 234 and 567. The separator is a
  // string that may be empty or several bytes long, so the length of the result cannot be worked
  // out from one byte for each group. A size of 0 prints as 0, while an unknown one prints
  // nothing.
  struct {
    std::optional<std::uint64_t> count;
    const char* separator;
    const char* text;
  } cases[] = {
      {0, ",", "0"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {1234567, ",", "1,234,567"},
      {1234567, ".", "1.234.567"},
      {1234567, "", "1234567"},
      // fr_FR.UTF-8 groups with U+202F, three bytes.
      {1234567, "\xE2\x80\xAF",
       "1\xE2\x80\xAF"
       "234\xE2\x80\xAF"
       "567"},
      {1234567, "'", "1'234'567"},
      {3221225472ull, ",", "3,221,225,472"},
      {5368709120ull, ",", "5,368,709,120"},  // past 4 GiB: the whole count
      {18446744073709551615ull, ",", "18,446,744,073,709,551,615"},
      {std::nullopt, ",", ""},  // the size could not be read
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatByteCount(c.count, c.separator), c.text) << c.text;
}

TEST(FormatReadableSize, DecimalUnitsWithTheLocalesDecimalSeparator) {
  // One decimal below ten of a unit, none from there on, and the choice follows the rounded value:
  // 9950 is 9.95 KB, rounds to 10.0 and prints as 10 KB. In the same way 999500 rounds to 1000 KB
  // and moves up to 1.0 MB. For the largest count, adding half a unit in 64 bits would overflow,
  // yet 18 EB must come out.
  struct {
    std::optional<std::uint64_t> count;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 KB"},
      {1049, "1.0 KB"},
      {1050, "1.1 KB"},  // half up
      {9949, "9.9 KB"},
      {9950, "10 KB"},  // ten of a unit: no decimal
      {10499, "10 KB"},
      {10500, "11 KB"},
      {340000, "340 KB"},
      {340499, "340 KB"},
      {999499, "999 KB"},
      {999500, "1.0 MB"},  // rounds up into the next unit
      {1234567, "1.2 MB"},
      {1250000, "1.3 MB"},
      {12345678, "12 MB"},
      {999999999, "1.0 GB"},
      {3221225472ull, "3.2 GB"},
      {5368709120ull, "5.4 GB"},
      {1000000000000ull, "1.0 TB"},
      {1000000000000000ull, "1.0 PB"},
      {1000000000000000000ull, "1.0 EB"},
      {18446744073709551615ull, "18 EB"},
      {std::nullopt, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatReadableSize(c.count, "."), c.text) << c.text;
  // The separator stands for the decimal point and, like the one for groups, may be longer than
  // one byte.
  EXPECT_EQ(FormatReadableSize(1234567, ","), "1,2 MB");
  EXPECT_EQ(FormatReadableSize(1234567, "\xD9\xAB"),
            "1\xD9\xAB"
            "2 MB");
  // With no decimal there is nothing to separate, so the comma does not appear.
  EXPECT_EQ(FormatReadableSize(340000, ","), "340 KB");
}

TEST(TakeFileFacts, NameWithoutExtensionAndTheSize) {
  struct {
    const char* path;
    // A reference to one of the two constants above, which outlive the table.
    const PathRules& rules;
    const char* without_extension;
  } cases[] = {
      {"D:\\x\\report.zip", kWindows, "report"},
      {"D:\\x\\photo.tar.gz", kWindows, "photo.tar"},
      {"D:\\x\\archive", kWindows, "archive"},
      {"D:\\x.y\\archive", kWindows, "archive"},
      {"D:\\x\\.zip", kWindows, ""},  // a leading dot is all extension
      {"D:\\x\\name.", kWindows, "name"},
      {"D:\\x\\\x95\x5c.zip", kWindows, "\x95\x5c"},
      {"/x/logo@2x.png", kPosix, "logo@2x"},
      {"/x/a.b/c", kPosix, "c"},
  };
  for (const auto& c : cases) {
    // The three-byte separator shows that the size text takes the locale's separator whole, while
    // bytes keeps the bare number.
    FileFacts facts = TakeFileFacts(c.path, 1234567, c.rules, "\xE2\x80\xAF");
    EXPECT_EQ(facts.name_without_extension, c.without_extension) << c.path;
    EXPECT_EQ(facts.size,
              "1\xE2\x80\xAF"
              "234\xE2\x80\xAF"
              "567");
    EXPECT_EQ(facts.bytes, 1234567u);
  }
  // An unreadable size stays unknown in both forms; a 0 here would pass for an empty file.
  FileFacts unknown =
      TakeFileFacts("D:\\x\\a.zip", std::nullopt, kWindows, ",");
  EXPECT_EQ(unknown.size, "");
  EXPECT_EQ(unknown.bytes, std::nullopt);
}

}  // namespace
}  // namespace tagclip::snippet
