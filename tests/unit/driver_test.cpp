// The main sequence over an in-memory platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/clipboard_output.h"
#include "driver/run.h"
#include "fakes/fake_platform.h"

namespace tagclip::driver {
namespace {

using ::testing::ElementsAre;

const char kHref[] =
    "<p><a target=\"download\" href=\"Docs/report.zip\">"
    "report.zip(1,234bytes)</a>";
const char kImg[] = "<p>\r\n<br><img src=\"Pics/photo.png\" width=0 height=0>";

class DriverTest : public ::testing::Test {
 protected:
  fakes::FakePlatform fake;

  void SetUp() override {
    fake.files.AddFile("D:\\Data\\Docs\\report.zip", 1234);
    fake.files.AddFile("D:\\Pics\\photo.png", 10);
    fake.files.AddFile("D:\\Data\\notes.txt", 5);
    fake.files.AddFolder("D:\\Data\\Docs");
  }
  int Run(std::vector<std::string> arguments) {
    fake.command_line.arguments = std::move(arguments);
    return driver::Run(fake.platform);
  }
};

TEST_F(DriverTest, SnippetsInArgumentOrderWithSkippedArgumentsLeftOut) {
  EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip", "D:\\missing.zip",
                 "D:\\Data\\Docs", "D:\\Data\\notes.txt", "D:\\Pics\\photo.png",
                 "D:\\Data\\Docs\\report.zip"}),
            0);
  EXPECT_EQ(fake.clipboard.text,
            std::string(kHref) + "\r\n" + kImg + "\r\n" + kHref + "\r\n");
  EXPECT_EQ(fake.clipboard.calls, 1);
  EXPECT_EQ(fake.clipboard.prepared, 1);  // as soon as a snippet is made
  EXPECT_TRUE(fake.console.writes.empty());
}

TEST_F(DriverTest, NoSnippetsLeaveTheClipboardUntouched) {
  for (auto args :
       {std::vector<std::string>{},
        std::vector<std::string>{"D:\\missing.zip", "D:\\Data\\Docs",
                                 "D:\\Data\\notes.txt"}}) {
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(fake.clipboard.calls, 0);
    EXPECT_EQ(fake.clipboard.prepared, 0);
    EXPECT_EQ(fake.clipboard.text, "before");
    EXPECT_TRUE(fake.console.writes.empty());
  }
}

TEST_F(DriverTest, ClipboardThatCannotBeHadIsReportedWithExitCode1) {
  // Held by another program, no display, refused: the error numbers differ.
  for (auto result : {base::Status::Failed(5), base::Status::Failed(6),
                      base::Status::Failed(0)}) {
    fake.console.writes.clear();
    fake.clipboard.result = result;
    EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip"}), 1);
    EXPECT_EQ(fake.clipboard.text, "before");
    EXPECT_THAT(fake.console.writes,
                ElementsAre(std::string("Exception Exception in module "
                                        "tagclip.exe at 001234AB.\r\n") +
                                kClipboardMessageCp932 + ".\r\n",
                            "\r\n"));
  }
}

TEST_F(DriverTest, ExhaustedMemoryIsReported) {
  fake.clipboard.result = base::Status::Failed(12, /*out_of_memory=*/true);
  EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip"}), 1);
  ASSERT_EQ(fake.console.writes.size(), 2u);
  EXPECT_THAT(fake.console.writes[0],
              ::testing::StartsWith("Exception EOutOfMemory in module "));
}

TEST(FailureReport, AddsAFullStopOnlyWhereMissing) {
  EXPECT_EQ(FormatFailureReport("E", "m.exe", 0xAB, "gone", "\n"),
            "Exception E in module m.exe at 000000AB.\ngone.\n");
  EXPECT_EQ(FormatFailureReport("E", "m.exe", 0, "gone.", "\n"),
            "Exception E in module m.exe at 00000000.\ngone.\n");
  EXPECT_EQ(FormatFailureReport("E", "m", 0, "", "\r\n"),
            "Exception E in module m at 00000000.\r\n\r\n");
}

TEST(JoinSnippets, EverySnippetIsFollowedByCrLf) {
  EXPECT_EQ(JoinSnippets({"abc"}), "abc\r\n");
  EXPECT_EQ(JoinSnippets({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(JoinSnippets({""}), "\r\n");
  EXPECT_EQ(JoinSnippets({"a\r\nb", "\x83\x5c"}), "a\r\nb\r\n\x83\x5c\r\n");
}

}  // namespace
}  // namespace tagclip::driver
