// The lexical full-path rule of the POSIX backend.
#include "platform/posix/full_path.h"

#include <gtest/gtest.h>

namespace tagclip::platform::posix {
namespace {

TEST(NormalisePath, RelativeAndUntidyPathsGiveTheFoldersTheUserSees) {
  struct Case {
    const char* working_folder;
    const char* path;
    const char* full;
  } cases[] = {
      {"/site/d1", "a.zip", "/site/d1/a.zip"},
      {"/site/d1", "./a.zip", "/site/d1/a.zip"},
      {"/site/d1", "../d1/a.zip", "/site/d1/a.zip"},
      {"/site", "d1//a.zip", "/site/d1/a.zip"},
      {"/site", "d1/./a.zip", "/site/d1/a.zip"},
      {"/site", "d1/sub/../a.zip", "/site/d1/a.zip"},
      {"/site/", "d1///./a.zip", "/site/d1/a.zip"},
      // A working folder given untidy is tidied too.
      {"/site/./d1//", "a.zip", "/site/d1/a.zip"},
      // Absolute paths ignore the working folder; normal ones stay as they
      // are.
      {"/elsewhere", "/site/d1/a.zip", "/site/d1/a.zip"},
      {"/elsewhere", "//site/d1/../d1/a.zip", "/site/d1/a.zip"},
      // ".." never climbs above the root.
      {"/", "../../a.zip", "/a.zip"},
      {"/site", "/../a.zip", "/a.zip"},
      {"/site", "..", "/"},
      {"/", ".", "/"},
      // A trailing "/" and names that only look like "." or "..".
      {"/site", "d1/", "/site/d1"},
      {"/site", "...", "/site/..."},
      {"/site", ".hidden/..a", "/site/.hidden/..a"},
      // Bytes other than "/" are taken as they are (UTF-8 here).
      {"/サイト", "ソ表/表.zip", "/サイト/ソ表/表.zip"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NormalisePath(c.working_folder, c.path), c.full)
        << c.working_folder << " + " << c.path;
}

}  // namespace
}  // namespace tagclip::platform::posix
