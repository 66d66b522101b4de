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

TEST_F(DriverTest, FactsComeFromTheFullPathExistenceFromTheArgument) {
  // Relative, and with a trailing dot that the system drops.
  fake.files.AddFile("report.zip", 1234);
  fake.files.full_paths["report.zip"] = "D:\\Data\\Docs\\report.zip";
  fake.files.AddFile("Docs\\report.zip.", 1234);
  fake.files.full_paths["Docs\\report.zip."] = "D:\\Data\\Docs\\report.zip";
  EXPECT_EQ(Run({"report.zip", "Docs\\report.zip."}), 0);
  EXPECT_EQ(fake.clipboard.text, std::string(kHref) + "\r\n" + kHref + "\r\n");
  EXPECT_THAT(fake.files.asked, ElementsAre("report.zip", "Docs\\report.zip."));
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

// A file system that fails in a way the program never raises itself.
template <typename Thrown>
class ThrowingFiles final : public platform::Files {
 public:
  explicit ThrowingFiles(Thrown thrown) : thrown_(thrown) {}
  base::Result<platform::FileStatus> Stat(const std::string&) const override {
    throw thrown_;
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string&) const override {
    throw thrown_;
  }
  base::Result<std::string> FullPath(const std::string&) const override {
    throw thrown_;
  }
  std::string_view PathSeparators() const override { return "\\:"; }

 private:
  Thrown thrown_;
};

template <typename Thrown>
std::vector<std::string> ReportOf(Thrown thrown) {
  fakes::FakePlatform fake;
  ThrowingFiles<Thrown> files(thrown);
  platform::Platform platform{fake.command_line, files,        fake.locale,
                              fake.clipboard,    fake.console, fake.process,
                              fake.profiles};
  fake.command_line.arguments = {"D:\\a.zip"};
  EXPECT_EQ(driver::Run(platform), 1);
  EXPECT_EQ(fake.clipboard.text, "before");
  return fake.console.writes;
}

TEST(FailureReport, AnyFailureThatEscapesIsReportedWithExitCode1) {
  EXPECT_THAT(ReportOf(std::runtime_error("broken")),
              ElementsAre("Exception Exception in module tagclip.exe at "
                          "001234AB.\r\nbroken.\r\n",
                          "\r\n"));
  EXPECT_THAT(ReportOf(42),
              ElementsAre("Exception Exception in module tagclip.exe at "
                          "001234AB.\r\nUnknown failure.\r\n",
                          "\r\n"));
  EXPECT_THAT(
      ReportOf(std::bad_alloc()),
      ElementsAre(::testing::StartsWith("Exception EOutOfMemory "), "\r\n"));
}

TEST(FailureReport, WithoutAConsoleOnlyTheExitCodeTells) {
  EXPECT_EQ(ReportFailure(nullptr, nullptr,
                          std::make_exception_ptr(std::bad_alloc())),
            1);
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
