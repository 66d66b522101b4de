// The main sequence over an in-memory platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "driver/clipboard_output.h"
#include "driver/run.h"
#include "fakes/fake_platform.h"

namespace tagclip::driver {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// The snippet SetUp's report.zip must give: the link holds just the last folder and the name, and
// 1234 bytes are grouped as 1,234. The line end is left out because the run adds it after each
// snippet.
const char kHref[] =
    "<p><a target=\"download\" href=\"Docs/report.zip\">"
    "report.zip(1,234bytes)</a>";
// photo.png is set up by size with no picture content, so both measures come out as 0 and the
// picture still gets its snippet.
const char kImg[] = "<p>\r\n<br><img src=\"Pics/photo.png\" width=0 height=0>";

// Most tests here set up the fake's files, settings, locale or console, start the real main
// sequence, and then read what reached the clipboard and the console. Tests that need one part to
// behave specially build a second platform with fake.With(...) and call driver::Run on that, while
// the rest of the fake stays in use and can still be inspected.
class DriverTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so nothing carries over between tests. Within
  // one test the recorded calls, writes and notices add up over several runs unless they are
  // cleared.
  fakes::FakePlatform fake;

  // One entry for each common outcome: a download link, a picture, a .txt that no built-in kind
  // lists and so is skipped, and a folder.
  void SetUp() override {
    fake.files.AddFile("D:\\Data\\Docs\\report.zip", 1234);
    fake.files.AddFile("D:\\Pics\\photo.png", 10);
    fake.files.AddFile("D:\\Data\\notes.txt", 5);
    fake.files.AddFolder("D:\\Data\\Docs");
  }
  // Replaces the arguments of an earlier call but keeps all other state of the fake. It uses
  // fake.platform, so a part swapped in with fake.With(...) is not seen here.
  int Run(std::vector<std::string> arguments) {
    fake.command_line.arguments = std::move(arguments);
    return driver::Run(fake.platform);
  }
};

TEST_F(DriverTest, SnippetsInArgumentOrderWithSkippedArgumentsLeftOut) {
  // Six arguments give three snippets: the missing file, the folder and the .txt drop out, and the
  // path given twice is answered twice. Skipping is no failure, hence exit code 0.
  EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip", "D:\\missing.zip",
                 "D:\\Data\\Docs", "D:\\Data\\notes.txt", "D:\\Pics\\photo.png",
                 "D:\\Data\\Docs\\report.zip"}),
            0);
  EXPECT_EQ(fake.clipboard.text,
            std::string(kHref) + "\r\n" + kImg + "\r\n" + kHref + "\r\n");
  // All snippets go over in one hand-off; one call for each snippet would leave just the last one
  // on the clipboard.
  EXPECT_EQ(fake.clipboard.calls, 1);
  EXPECT_TRUE(fake.console.writes.empty());
}

TEST_F(DriverTest, TheTraceTellsAFolderFromAnEntryThatIsNoPlainFile) {
  fake.console.tracing = true;
  fake.files.entries["D:\\fifo"] = {};  // neither a plain file nor a folder
  EXPECT_EQ(Run({"D:\\Data\\Docs", "D:\\fifo"}), 0);
  // A superset match, so that further trace lines do not break the test.
  EXPECT_THAT(
      fake.console.traces,
      IsSupersetOf({"tagclip: \"D:\\Data\\Docs\": skipped: a folder",
                    "tagclip: \"D:\\fifo\": skipped: not a plain file"}));
}

TEST_F(DriverTest, ArgumentsInUtf8MakeTheWholeRunUtf8) {
  // A Windows name beyond the ANSI code page comes in UTF-8; the template,
  // in the locale's own bytes (Latin-1 here), is converted to go with it,
  // and the double-byte rule no longer applies (0x95 0x5C would be one
  // CP932 character).
  fake.command_line.encoding = text::Encoding::kUtf8;
  // The run has to switch to this second locale view once the arguments are UTF-8. Without the
  // switch, 0x95 and the backslash after it would be read as one character and the folder would
  // not end there.
  fakes::FakeLocale utf8;
  utf8.SetCodePage(text::CodePage());
  fake.locale.utf8_view = &utf8;
  fake.files.AddFile("D:\\\xC3\xA9\x95\\\xF0\x9F\x98\x80.zip", 5);
  fake.profiles.files["D:\\Tools\\tagclip.ini"] =
      "[href]\nTemplate=caf\xE9 #DIR1# #NAME# #NAME_URL#\n";
  EXPECT_EQ(Run({"D:\\\xC3\xA9\x95\\\xF0\x9F\x98\x80.zip"}), 0);
  // Just the template's 0xE9 is converted, to C3 A9. The bytes from the argument pass unchanged,
  // even the lone 0x95, and #NAME_URL# leaves bytes above ASCII unescaped.
  EXPECT_EQ(fake.clipboard.text,
            "caf\xC3\xA9 \xC3\xA9\x95 \xF0\x9F\x98\x80.zip "
            "\xF0\x9F\x98\x80.zip\r\n");
  EXPECT_EQ(fake.clipboard.encoding, text::Encoding::kUtf8);
}

TEST_F(DriverTest, ARunInTheCodePageStaysInIt) {
  fake.profiles.files["D:\\Tools\\tagclip.ini"] =
      "[href]\nTemplate=caf\xE9 #NAME#\n";
  EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip"}), 0);
  // The counterpart of the UTF-8 run: the same 0xE9 in the template stays one byte, since the
  // arguments came in the code page.
  EXPECT_EQ(fake.clipboard.text, "caf\xE9 report.zip\r\n");
  EXPECT_EQ(fake.clipboard.encoding, text::Encoding::kCodePage);
}

TEST_F(DriverTest, FactsComeFromTheFullPathExistenceFromTheArgument) {
  // Relative, and with a trailing dot that the system drops.
  fake.files.AddFile("report.zip", 1234);
  // The bare name has no folder to build a link from, so Docs/ in the expected snippet can come
  // from this full path alone.
  fake.files.full_paths["report.zip"] = "D:\\Data\\Docs\\report.zip";
  fake.files.AddFile("Docs\\report.zip.", 1234);
  fake.files.full_paths["Docs\\report.zip."] = "D:\\Data\\Docs\\report.zip";
  EXPECT_EQ(Run({"report.zip", "Docs\\report.zip."}), 0);
  EXPECT_EQ(fake.clipboard.text, std::string(kHref) + "\r\n" + kHref + "\r\n");
  // Each file is asked for once, under the spelling of the argument. Asking by the full path would
  // give the same snippets here and be noticed by this check alone.
  EXPECT_THAT(fake.files.asked, ElementsAre("report.zip", "Docs\\report.zip."));
}

TEST_F(DriverTest, KindsOfTheUsersOwnAfterTheProgramsInTheFilesOrder) {
  // [pdf] and [fonts] both list .pdf, [pdf] lists .zip too: the download
  // link comes first, then the program's other kinds, then the user's in
  // the order the file gives them.
  fake.profiles.files["D:\\Tools\\tagclip.ini"] =
      "[fonts]\nExtention=.TTF;.pdf;\nTemplate=F:#NAME# #WIDTH#x#HEIGHT#\n"
      "[pdf]\nExtention=.pdf;.zip;.png;\nTemplate=P:#NAME# #SIZE#\n"
      "[plain]\nExtention=.txt;\n";
  fake.files.AddFile("D:\\Data\\a.pdf", 3);
  fake.files.AddFile("D:\\Data\\b.ttf", 4);
  fake.files.AddFile("D:\\v\\clip.mp4", 5);
  EXPECT_EQ(
      Run({"D:\\Data\\a.pdf", "D:\\Data\\Docs\\report.zip", "D:\\Data\\b.ttf",
           "D:\\Pics\\photo.png", "D:\\Data\\notes.txt", "D:\\v\\clip.mp4"}),
      0);
  // a.pdf is in both user lists and goes to [fonts], which stands first in the file. report.zip
  // and photo.png are listed under [pdf] too, yet the built-in kinds win. b.ttf matches although
  // the list spells it .TTF.
  EXPECT_EQ(fake.clipboard.text,
            "F:a.pdf 0x0\r\n" + std::string(kHref) + "\r\nF:b.ttf 0x0\r\n" +
                kImg +
                "\r\n"
                // A kind without a template of its own gives a link.
                "<p><a target=\"download\" href=\"Data/notes.txt\">"
                "notes.txt(5bytes)</a>\r\n"
                "<p>\r\n<br><video src=\"v/clip.mp4\" width=0 height=0 "
                "controls></video>\r\n");
}

TEST_F(DriverTest, PathsFromTheSiteRootsTheFileUrlOutsideThem) {
  fake.console.tracing = true;
  // One root relative to the settings file's folder, one given in another
  // case, one deeper inside the first.
  fake.profiles.files["D:\\Tools\\tagclip.ini"] =
      "[site]\nRoot=..\\site ; e:\\WWW;D:\\site\\blog\n"
      "[img]\nTemplate=<img src=\"#PATH_URL#\">\n";
  // The relative root is joined to the settings file's folder, D:\Tools, and then resolved.
  // Without this entry the fake could not tell that the joined path means D:\site.
  fake.files.full_paths["D:\\Tools\\..\\site"] = "D:\\site";
  fake.files.AddFile("D:\\site\\img\\\x8E\xCA\x90\x5E #1.png", 1);
  fake.files.AddFile("E:\\www\\a.png", 1);
  fake.files.AddFile("D:\\site\\blog\\p\\b.png", 1);
  // Begins with the same letters as the root D:\site but lies in another folder, so a root has to
  // match up to a separator and not merely as a prefix.
  fake.files.AddFile("D:\\sitemap\\c.png", 1);
  EXPECT_EQ(Run({"D:\\site\\img\\\x8E\xCA\x90\x5E #1.png", "E:\\www\\a.png",
                 "D:\\site\\blog\\p\\b.png", "D:\\sitemap\\c.png"}),
            0);
  // The deepest root wins: D:\site\blog\p\b.png gives /p/b.png and not /blog/p/b.png. In the first
  // name the blank becomes %20 and # becomes %23, while the double-byte characters stay as they
  // are.
  EXPECT_EQ(fake.clipboard.text,
            "<img src=\"/img/\x8E\xCA\x90\x5E%20%231.png\">\r\n"
            "<img src=\"/a.png\">\r\n"
            "<img src=\"/p/b.png\">\r\n"
            "<img src=\"file:///D:/sitemap/c.png\">\r\n");
  EXPECT_THAT(fake.console.traces,
              ::testing::Contains("tagclip: \"D:\\sitemap\\c.png\": outside "
                                  "every site root ([site] Root=): "
                                  "#PATH_URL# gives its file: URL"));
  // Three of the four files lie under a root, so a count of 1 shows that the trace does not report
  // them as well.
  EXPECT_EQ(
      std::count_if(fake.console.traces.begin(), fake.console.traces.end(),
                    [](const std::string& line) {
                      return line.find("outside") != std::string::npos;
                    }),
      1);
}

// Files whose first open is refused for want of permission, and whose later
// ones find nothing: what the trace tells must be what the run met.
class ChangingFiles final : public platform::Files {
 public:
  // Keeps a reference, so the wrapped files must outlive this object.
  explicit ChangingFiles(const platform::Files& files) : files_(files) {}
  base::Result<platform::FileStatus> Stat(
      const std::string& path) const override {
    return files_.Stat(path);
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string&) const override {
    // The first open gives error 13 and later ones give 2, so the number in a trace line tells
    // which open it came from.
    return base::Status::Failed(opens_++ == 0 ? 13 : 2);
  }
  base::Result<std::string> FullPath(const std::string& path) const override {
    return files_.FullPath(path);
  }
  std::string_view PathSeparators() const override { return "\\:"; }

 private:
  const platform::Files& files_;
  // Mutable because OpenForReading is const, and atomic because a run may open files from several
  // threads.
  mutable std::atomic<int> opens_{0};
};

TEST_F(DriverTest, TheTraceTellsWhyAPictureGave0By0FromTheOpenTheRunMade) {
  fake.console.tracing = true;
  ChangingFiles files(fake.files);
  fake.command_line.arguments = {"D:\\Pics\\photo.png"};
  platform::Platform platform = fake.With(files);
  // A picture that cannot be opened for a plain error does not end the run: it is measured 0x0 and
  // the exit code stays 0.
  EXPECT_EQ(driver::Run(platform), 0);
  EXPECT_EQ(fake.clipboard.text, std::string(kImg) + "\r\n");
  // Had the trace opened the file again to find the reason, it would have met error 2 and named
  // that instead of 13.
  EXPECT_THAT(fake.console.traces,
              ::testing::Contains("tagclip: \"D:\\Pics\\photo.png\": taken "
                                  "as img, measured 0x0: cannot be opened "
                                  "(error 13)"));
}

TEST_F(DriverTest, NoSnippetsLeaveTheClipboardUntouched) {
  // No arguments at all, and arguments that are all skipped, must end alike: exit code 0 and no
  // hand-off. An empty text handed over would wipe out what the user had copied before.
  for (auto args :
       {std::vector<std::string>{},
        std::vector<std::string>{"D:\\missing.zip", "D:\\Data\\Docs",
                                 "D:\\Data\\notes.txt"}}) {
    EXPECT_EQ(Run(args), 0);
    // The count is not reset between the two rounds, so it covers both.
    EXPECT_EQ(fake.clipboard.calls, 0);
    EXPECT_EQ(fake.clipboard.text, "before");
    EXPECT_TRUE(fake.console.writes.empty());
  }
}

// "クリップボードを開くことができません" in CP932, as the report gives it.
constexpr char kClipboardMessage[] =
    "\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b\x83\x68\x82\xf0"
    "\x8a\x4a\x82\xad\x82\xb1\x82\xc6\x82\xaa\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1";

TEST_F(DriverTest, ClipboardThatCannotBeHadIsReportedWithExitCode1) {
  // Held by another program, no display, refused: the error numbers differ.
  for (auto result : {base::Status::Failed(5), base::Status::Failed(6),
                      base::Status::Failed(0)}) {
    fake.console.writes.clear();
    fake.clipboard.result = result;
    EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip"}), 1);
    EXPECT_EQ(fake.clipboard.text, "before");
    // The report and the blank line after it are two separate writes. The message itself has no
    // full stop; the report adds one.
    EXPECT_THAT(fake.console.writes,
                ElementsAre(std::string("Exception Exception in module "
                                        "tagclip.exe at 001234AB.\r\n") +
                                kClipboardMessage + ".\r\n",
                            "\r\n"));
  }
}

TEST_F(DriverTest, WhereNobodyReadsTheReportANoticeSaysWhyInWords) {
  using Tool = platform::ClipboardTool;
  // The four tools differ in how far each got. This one ran and ended badly, so the notice quotes
  // how it ended.
  Tool failed{"xclip",         "", false, false, base::Status::Failed(0),
              "exit status 1", ""};
  // This one was found but did not start, so the notice gives the system's error number.
  Tool not_started{"xsel", "", false, false, base::Status::Failed(13), "", ""};
  // The first flag marks a tool passed over for want of a display, the second, set in the next
  // one, a tool that is not installed.
  Tool no_display{"wl-copy", "no Wayland display", true, false, {}, "", ""};
  Tool missing{"xclip", "not on PATH", false, true, {}, "", ""};
  // With no tools listed, the held flag chooses between the first two texts. With tools, one that
  // was really tried outweighs those passed over: in the third case wl-copy goes unmentioned.
  // Missing tools in turn outweigh a missing display, which is named just where it is the sole
  // reason.
  const struct {
    const char* name;
    std::vector<Tool> tools;
    bool held;
    const char* body;
  } cases[] = {
      {"held by another program",
       {},
       true,
       "Another program is using the clipboard.\n"
       "Close that program or wait until it is done, then choose Retry."},
      {"refused by the system",
       {},
       false,
       "Windows did not take the text: error 5\n"
       "Choose Retry to try again."},
      {"a tool's end and one not started",
       {no_display, failed, not_started},
       false,
       "xclip could not take the text: exit status 1\n"
       "xsel could not be started: error 13\n"
       "Check that the desktop session is running, then try again."},
      {"no display",
       {no_display, no_display},
       false,
       "There is no display to connect to (neither WAYLAND_DISPLAY nor "
       "DISPLAY is set).\nRun tagclip from within a desktop session."},
      {"no tool",
       {no_display, missing, missing},
       false,
       "No clipboard tool is installed: tagclip needs wl-copy on Wayland, "
       "xclip or xsel on X11.\nInstall one (for example: sudo apt install "
       "wl-clipboard xclip), then try again."},
  };
  // Nobody reads the console, which is what makes the run show a notice.
  fake.console.unattended = true;
  // Makes the notice come out in English, while the report keeps its Japanese message.
  fake.locale.shows_japanese = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.console.writes.clear();
    fake.console.notices.clear();
    // The same error in all cases, so the differing texts come from the tools and the held flag.
    // The case of a refusal by the system is the one that quotes this 5.
    fake.clipboard.result = base::Status::Failed(5);
    fake.clipboard.tools = c.tools;
    fake.clipboard.held = c.held;
    EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip"}), 1);
    // The report is written all the same, the notice shown in its place.
    EXPECT_THAT(
        fake.console.writes,
        ElementsAre(::testing::StartsWith("Exception Exception "), "\r\n"));
    EXPECT_THAT(fake.console.notices,
                ElementsAre(std::pair<std::string, std::string>(
                    "Nothing was copied", c.body)));
  }
}

// Held by another program for the first `busy` hand-offs.
class BusyClipboard final : public platform::Clipboard {
 public:
  // With 2, the calls find 2, 1 and 0: the first two are refused and the third succeeds.
  int busy = 0;
  std::vector<std::string> handed;
  std::string text = "before";

  base::Status PutText(const std::string& t) override {
    // Recorded before the refusal, so failed hand-offs are counted too and their text can be
    // compared.
    handed.push_back(t);
    if (busy-- > 0) return base::Status::Failed(5);
    text = t;
    return {};
  }
};

TEST_F(DriverTest, RetryInTheReportHandsTheSameTextOverAgainCancelEnds) {
  const std::string text = std::string(kHref) + "\r\n";
  const std::string report = std::string(
                                 "Exception Exception in module "
                                 "tagclip.exe at 001234AB.\r\n") +
                             kClipboardMessage + ".\r\n";
  BusyClipboard clipboard;
  fake.command_line.arguments = {"D:\\Data\\Docs\\report.zip"};
  // The second half of the test assigns new values to the clipboard and to fake.console in place,
  // so this platform goes on using the same two objects and need not be built again.
  platform::Platform platform = fake.With(clipboard);
  // Retry twice while it is held, and it is let go before the third try.
  clipboard.busy = 2;
  // The answers given to the offer to retry, in order; once they are used up, the answer is
  // Cancel.
  fake.console.retries = {true, true};
  EXPECT_EQ(driver::Run(platform), 0);
  // Three equal texts: a retry hands over what was already built.
  EXPECT_THAT(clipboard.handed, ElementsAre(text, text, text));
  EXPECT_EQ(clipboard.text, text);
  EXPECT_EQ(fake.console.offered, 2);
  EXPECT_THAT(fake.console.writes, ElementsAre(report, "\r\n", report, "\r\n"));
  // Retry once, then Cancel: exit code 1, the clipboard as it was, the
  // report not shown a third time.
  clipboard = BusyClipboard();
  // More refusals than the run will make attempts, so the answers end it and not a clipboard that
  // comes free.
  clipboard.busy = 5;
  fake.console = fakes::FakeConsole();
  fake.console.retries = {true};
  EXPECT_EQ(driver::Run(platform), 1);
  EXPECT_THAT(clipboard.handed, ElementsAre(text, text));
  EXPECT_EQ(clipboard.text, "before");
  // Two refusals, two offers: the first is answered with Retry, the second with Cancel.
  EXPECT_EQ(fake.console.offered, 2);
  EXPECT_THAT(fake.console.writes, ElementsAre(report, "\r\n", report, "\r\n"));
}

TEST_F(DriverTest, ExhaustedMemoryIsReported) {
  // The flag, not the number, turns the failure into EOutOfMemory; the clipboard failures without
  // it are reported as a plain Exception.
  fake.clipboard.result = base::Status::Failed(12, /*out_of_memory=*/true);
  EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip"}), 1);
  // An ASSERT, because the next check reads element 0 and must not run on an empty list.
  ASSERT_EQ(fake.console.writes.size(), 2u);
  EXPECT_THAT(fake.console.writes[0],
              ::testing::StartsWith("Exception EOutOfMemory in module "));
}

// Runs the work on real threads of its own, the caller's too, and counts
// the threads it was asked for.
class ThreadWorkers final : public platform::Workers {
 public:
  unsigned Count() const override { return 4; }
  // Returns after all threads have finished, since the work may refer to the caller's own data. An
  // exception that left the work on a started thread would end the process, so the run has to
  // catch failures inside the work and carry them out itself.
  void Run(unsigned threads, const std::function<void()>& work) override {
    asked_for = threads;
    std::vector<std::thread> started;
    // Starts at 1 because the caller does one share: for 4 threads, three are started.
    for (unsigned i = 1; i < threads; ++i) started.emplace_back(work);
    work();
    for (std::thread& t : started) t.join();
  }
  // Stays 0 when a run does its work without asking for threads.
  unsigned asked_for = 0;
};

// A PNG's signature, header chunk (with its checksum, which browsers
// check) and the start of its picture data: all the reader asks for.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  // The chunk's type comes first because a PNG checksum covers the type and the data, but not the
  // length before them.
  std::string ihdr("IHDR", 4);
  // PNG stores numbers with the highest byte first: a width of 296 becomes 00 00 01 28.
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      ihdr += static_cast<char>((v >> shift) & 0xFF);
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  ihdr += std::string("\x08\x02\0\0\0", 5);
  std::uint32_t crc = 0xFFFFFFFFu;
  // Unsigned, or bytes from 0x80 up would be sign-extended and spoil the upper bits of the
  // checksum.
  for (unsigned char b : ihdr) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc = ~crc;
  // Eight bytes of signature and four of chunk length. The length is 13: four bytes each for width
  // and height and the five after them.
  std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12) + ihdr;
  for (int shift = 24; shift >= 0; shift -= 8)
    png += static_cast<char>((crc >> shift) & 0xFF);
  return png + std::string("\0\0\0\0IDAT", 8);
}

TEST_F(DriverTest, ManyArgumentsSharedOutAmongThreadsKeepTheirOrder) {
  ThreadWorkers workers;
  platform::Platform threaded = fake.With(workers);
  std::string expected;
  // The five cases take turns, so 120 of 300 arguments give a snippet and neighbours differ in how
  // much work they need. A result stored by order of completion instead of by argument would break
  // the expected text.
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0:  // a link, its size its number
        // Sizes run from 0 to 295, below the first thousands separator, so the number can go into
        // the expected text as it is.
        fake.files.AddFile("D:\\Data\\Docs\\f" + n + ".zip", i);
        fake.command_line.arguments.push_back("D:\\Data\\Docs\\f" + n + ".zip");
        expected += "<p><a target=\"download\" href=\"Docs/f" + n + ".zip\">f" +
                    n + ".zip(" + n + "bytes)</a>\r\n";
        break;
      case 1:  // a picture, its number its width
        // The height is one more than the width, so swapped measures would show.
        fake.files.AddFileWithContent("D:\\Pics\\p" + n + ".png",
                                      PngHeader(i, i + 1));
        fake.command_line.arguments.push_back("D:\\Pics\\p" + n + ".png");
        expected += "<p>\r\n<br><img src=\"Pics/p" + n + ".png\" width=" + n +
                    " height=" + std::to_string(i + 1) + ">\r\n";
        break;
      case 2:
        fake.command_line.arguments.push_back("D:\\missing" + n + ".zip");
        break;
      case 3:
        fake.command_line.arguments.push_back("D:\\Data\\notes.txt");
        break;
      case 4:
        fake.command_line.arguments.push_back("D:\\Data\\Docs");
        break;
    }
  }
  EXPECT_EQ(driver::Run(threaded), 0);
  // Without this the test could pass with all the work done on the caller's thread.
  EXPECT_GT(workers.asked_for, 1u);
  EXPECT_EQ(fake.clipboard.text, expected);
  EXPECT_EQ(fake.clipboard.calls, 1);
  EXPECT_TRUE(fake.console.writes.empty());
}

// Refuses memory for one path alone.
class OneFailingFile final : public platform::Files {
 public:
  explicit OneFailingFile(const platform::Files& files) : files_(files) {}
  base::Result<platform::FileStatus> Stat(
      const std::string& path) const override {
    // Thrown rather than returned as a Status, so it has to be carried from whichever thread meets
    // it back to the caller.
    if (path == "D:\\bad.zip") throw std::bad_alloc();
    return files_.Stat(path);
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string& path) const override {
    return files_.OpenForReading(path);
  }
  base::Result<std::string> FullPath(const std::string& path) const override {
    return files_.FullPath(path);
  }
  std::string_view PathSeparators() const override { return "\\:"; }

 private:
  const platform::Files& files_;
};

TEST_F(DriverTest, AFailureOnAnotherThreadIsReportedInItsTurn) {
  ThreadWorkers workers;
  OneFailingFile files(fake.files);
  platform::Platform threaded = fake.With(files, workers);
  std::vector<std::string> arguments(200, "D:\\Data\\Docs\\report.zip");
  // In the middle, with good files on both sides: their snippets must be dropped too, not copied
  // as a partial result.
  arguments[150] = "D:\\bad.zip";
  fake.command_line.arguments = arguments;
  EXPECT_EQ(driver::Run(threaded), 1);
  EXPECT_GT(workers.asked_for, 1u);
  EXPECT_EQ(fake.clipboard.text, "before");
  EXPECT_EQ(fake.clipboard.calls, 0);
  ASSERT_EQ(fake.console.writes.size(), 2u);
  // The same report as for a shortage met on the caller's own thread.
  EXPECT_THAT(fake.console.writes[0],
              ::testing::StartsWith("Exception EOutOfMemory in module "));
}

TEST_F(DriverTest, EveryArgumentIsSharedOutFromTheFirstButAOneFileRun) {
  ThreadWorkers workers;
  platform::Platform threaded = fake.With(workers);
  const std::string zip = "D:\\Data\\Docs\\report.zip";
  for (std::size_t n : {1, 2, 3, 9}) {
    // A run with one file does not ask for threads and would leave the number of an earlier round
    // standing.
    workers.asked_for = 0;
    fake.command_line.arguments.assign(n, zip);
    EXPECT_EQ(driver::Run(threaded), 0);
    // Two arguments already ask for two threads, three for three, and nine for the four that
    // Count() allows.
    EXPECT_EQ(workers.asked_for, n == 1 ? 0u : std::min<unsigned>(n, 4)) << n;
    std::string expected;
    for (std::size_t i = 0; i < n; ++i) expected += std::string(kHref) + "\r\n";
    EXPECT_EQ(fake.clipboard.text, expected);
  }
}

// Exhausted memory that counts how many of it are held at once.
class CountedShortage : public std::bad_alloc {
 public:
  CountedShortage() { Count(1); }
  // Copies count as well, because throwing or storing an exception may copy it; otherwise the
  // destructor would take away more than was added.
  CountedShortage(const CountedShortage&) : std::bad_alloc() { Count(1); }
  ~CountedShortage() override { Count(-1); }
  // Static, so they cover the whole process and are not reset.
  static inline std::atomic<int> held{0}, most{0};

 private:
  static void Count(int change) {
    // Takes the result of this very change; reading held again could already include another
    // thread's.
    int now = held += change;
    // Raises the maximum without a lock. A failed exchange reloads seen, so a thread that holds 2
    // stops once another has stored 3, and one that holds 4 tries again.
    for (int seen = most;
         now > seen && !most.compare_exchange_weak(seen, now);) {
    }
  }
};

class ShortOfMemoryFiles final : public platform::Files {
 public:
  base::Result<platform::FileStatus> Stat(const std::string&) const override {
    // Slow enough that every thread fails while the others do.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    throw CountedShortage();
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string&) const override {
    return base::Status::Failed(2);
  }
  base::Result<std::string> FullPath(const std::string& path) const override {
    return path;
  }
  std::string_view PathSeparators() const override { return "\\:"; }
};

TEST_F(DriverTest, ManyArgumentsShortOfMemoryKeepOneFailureAThreadNotOneEach) {
  ThreadWorkers workers;
  ShortOfMemoryFiles files;
  platform::Platform threaded = fake.With(files, workers);
  fake.command_line.arguments.assign(2000, "D:\\a.zip");
  EXPECT_EQ(driver::Run(threaded), 1);
  // If a failure were kept for each argument, this could climb towards 2000.
  EXPECT_LE(CountedShortage::most, 4 + 1);  // one a thread, and one thrown
  // By the time the run returns, the failure it reported must have been released too.
  EXPECT_EQ(CountedShortage::held, 0);
  ASSERT_EQ(fake.console.writes.size(), 2u);
  EXPECT_THAT(fake.console.writes[0],
              ::testing::StartsWith("Exception EOutOfMemory in module "));
}

TEST_F(DriverTest, APictureWithoutADescriptorEndsTheRunNotMeasured0By0) {
  // The system has no descriptor left for the run.
  fake.files.unopened = base::Status::Failed(24, /*out_of_memory=*/true);
  // Error 13 on opening still gave a 0x0 snippet; this failure is marked as exhaustion, so the run
  // ends and even the good snippet for report.zip is not copied.
  EXPECT_EQ(Run({"D:\\Data\\Docs\\report.zip", "D:\\Pics\\photo.png"}), 1);
  EXPECT_EQ(fake.clipboard.text, "before");
  ASSERT_EQ(fake.console.writes.size(), 2u);
  // The same flag on a clipboard failure gives EOutOfMemory, but a file that cannot be opened is
  // reported as EInOutError.
  EXPECT_THAT(fake.console.writes[0],
              ::testing::StartsWith("Exception EInOutError in module "));
}

// A file system that fails in a way the program never raises itself.
template <typename Thrown>
class ThrowingFiles final : public platform::Files {
 public:
  explicit ThrowingFiles(Thrown thrown) : thrown_(thrown) {}
  base::Result<platform::FileStatus> Stat(const std::string&) const override {
    // Throws a copy of exactly the type Thrown, so an int arrives as an int and not as some kind
    // of std::exception.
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

// Builds a fake of its own, since the tests that call it have no fixture, and returns the writes
// by value because that fake ends with the call.
template <typename Thrown>
std::vector<std::string> ReportOf(Thrown thrown) {
  fakes::FakePlatform fake;
  ThrowingFiles<Thrown> files(thrown);
  fake.command_line.arguments = {"D:\\a.zip"};
  platform::Platform platform = fake.With(files);
  EXPECT_EQ(driver::Run(platform), 1);
  EXPECT_EQ(fake.clipboard.text, "before");
  return fake.console.writes;
}

TEST(FailureReport, AnyFailureThatEscapesIsReportedWithExitCode1) {
  // A standard exception lends its what() text to the report, with a full stop added.
  EXPECT_THAT(ReportOf(std::runtime_error("broken")),
              ElementsAre("Exception Exception in module tagclip.exe at "
                          "001234AB.\r\nbroken.\r\n",
                          "\r\n"));
  // An int carries no text, so fixed words take its place.
  EXPECT_THAT(ReportOf(42),
              ElementsAre("Exception Exception in module tagclip.exe at "
                          "001234AB.\r\nUnknown failure.\r\n",
                          "\r\n"));
  EXPECT_THAT(
      ReportOf(std::bad_alloc()),
      ElementsAre(::testing::StartsWith("Exception EOutOfMemory "), "\r\n"));
}

TEST(FailureReport, WithoutAConsoleOnlyTheExitCodeTells) {
  // With no console to write to, the call must still return 1 and not fail itself.
  EXPECT_EQ(ReportFailure(nullptr, nullptr,
                          std::make_exception_ptr(std::bad_alloc())),
            1);
}

TEST(FailureReport, AddsAFullStopOnlyWhereMissing) {
  // The address is padded to eight upper-case hex digits: 0xAB becomes 000000AB.
  EXPECT_EQ(FormatFailureReport("E", "m.exe", 0xAB, "gone", "\n"),
            "Exception E in module m.exe at 000000AB.\ngone.\n");
  EXPECT_EQ(FormatFailureReport("E", "m.exe", 0, "gone.", "\n"),
            "Exception E in module m.exe at 00000000.\ngone.\n");
  // An empty message gets no full stop; just its line end remains.
  EXPECT_EQ(FormatFailureReport("E", "m", 0, "", "\r\n"),
            "Exception E in module m at 00000000.\r\n\r\n");
}

TEST(JoinSnippets, EverySnippetIsFollowedByCrLf) {
  EXPECT_EQ(JoinSnippets({"abc"}), "abc\r\n");
  EXPECT_EQ(JoinSnippets({"a", "b"}), "a\r\nb\r\n");
  // An empty snippet is still a snippet and gets its line; dropping it would give an empty text.
  EXPECT_EQ(JoinSnippets({""}), "\r\n");
  EXPECT_EQ(JoinSnippets({"a\r\nb", "\x83\x5c"}), "a\r\nb\r\n\x83\x5c\r\n");
}

}  // namespace
}  // namespace tagclip::driver
