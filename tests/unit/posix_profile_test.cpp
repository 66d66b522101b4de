// The POSIX settings file on a real folder with system calls made to fail
// by the fault injector: what is kept, what is replaced, what is left alone,
// and what a killed run left behind (POSIX).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fakes/fake_platform.h"
#include "platform/profile.h"
#include "tools/syscall_faults.h"

namespace tagclip::platform {
namespace {

using base::FaultInjector;

FaultInjector& Faults() { return FaultInjector::Instance(); }

// The `nth` call of the table entry `call` fails with `error`. The settings
// file's opens come in this order: the file for reading, the new one made
// beside it, the folder for its sync.
constexpr int kReadOpen = 1, kCreateOpen = 2, kFolderOpen = 3;
struct Fault {
  const char* call;
  int nth;
  int error;
  bool kept;  // whether the old file stays; else the new one is in place
};

const char kOld[] = "[href]\nTemplate=old #NAME#\n";
const char kNew[] = "[href]\nTemplate=new #NAME#\n";

class PosixProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tagclip-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    ini_ = dir_ + "/tagclip.ini";
    Faults().Watch();
  }
  void TearDown() override {
    Faults().Stop();
    std::string command = "chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Counting starts anew, with `call` armed unless it is empty.
  void Inject(const char* call, int nth, int error) {
    Faults().Watch();
    if (*call != '\0') {
      ASSERT_TRUE(Faults().Arm(call, nth, error));
    }
  }
  static void Put(const std::string& path, const std::string& bytes,
                  mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.' ||
            (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
          names.push_back(e->d_name);
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // One run's settings phase: the template read, a new one written.
  base::Result<ProfileFile::Flushed> Edit(const std::string& path,
                                          const std::string& value) {
    std::unique_ptr<ProfileFile> file = profiles_->Open(text::Text{path});
    file->Read("href", "Template", "");
    EXPECT_TRUE(file->Write("href", "Template", value).ok());
    return file->Flush();
  }

  std::string dir_;
  std::string ini_;
  fakes::FakeLocale locale_;
  std::unique_ptr<Profiles> profiles_ = MakeProfiles(locale_);
};

TEST_F(PosixProfileTest, AFailingCallKeepsTheOldFileWholeOrPutsTheNewOne) {
  const Fault faults[] = {
      // Reading the file: a file that cannot be read is never replaced.
      {"open", kReadOpen, EACCES, true},
      {"open", kReadOpen, EIO, true},
      {"read", 1, EIO, true},
      // Writing the new one beside it.
      {"open", kCreateOpen, ENOSPC, true},
      {"open", kCreateOpen, EACCES, true},
      {"write", 1, ENOSPC, true},
      {"write", 1, EIO, true},
      {"fchmod", 1, EACCES, true},
      {"fchmod", 1, EIO, true},
      {"fsync", 1, EIO, true},
      {"fsync", 1, ENOSPC, true},
      {"rename", 1, EACCES, true},
      {"rename", 1, EIO, true},
      {"rename", 1, ENOSPC, true},
      // Interrupted calls are made again.
      {"open", kReadOpen, EINTR, false},
      {"read", 1, EINTR, false},
      {"open", kCreateOpen, EINTR, false},
      {"write", 1, EINTR, false},
      {"fchmod", 1, EINTR, false},
      {"fsync", 1, EINTR, false},
      {"rename", 1, EINTR, false},
      // The owner is kept only by who may give files away; the folder's
      // sync comes after the new name is in place.
      {"fchown", 1, EPERM, false},
      {"open", kFolderOpen, EMFILE, false},
      {"fsync", 2, EIO, false},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(fault.call) + " #" + std::to_string(fault.nth) +
                 " errno " + std::to_string(fault.error));
    Put(ini_, kOld, 0640);
    Inject(fault.call, fault.nth, fault.error);
    base::Result<ProfileFile::Flushed> flushed = Edit(ini_, "new #NAME#");
    // The fault was struck.
    EXPECT_GE(Faults().Calls(fault.call), fault.nth);
    if (fault.kept) {
      EXPECT_EQ(Get(ini_), kOld);
      ASSERT_FALSE(flushed.ok());
      EXPECT_EQ(flushed.status().error(), fault.error);
    } else {
      EXPECT_EQ(Get(ini_), kNew);
      ASSERT_TRUE(flushed.ok());
      EXPECT_EQ(*flushed, ProfileFile::Flushed::kWritten);
    }
    struct stat st;
    ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"tagclip.ini"});
  }
}

TEST_F(PosixProfileTest, TheNewTextReachesTheDiskBeforeItTakesTheName) {
  Put(ini_, kOld);
  ASSERT_TRUE(Edit(ini_, "new #NAME#").ok());
  const std::vector<std::string> log = Faults().Log();
  // Where the `nth` call of `call` is in the log.
  auto at = [&](const char* call, int nth = 1) {
    auto found = log.begin();
    for (int i = 0; i < nth && found != log.end(); ++i)
      found = std::find(i == 0 ? found : found + 1, log.end(), call);
    return found - log.begin();
  };
  EXPECT_LT(at("open", kCreateOpen), at("write"));
  EXPECT_LT(at("write"), at("fsync"));
  EXPECT_LT(at("fsync"), at("rename"));
  EXPECT_EQ(Get(ini_), kNew);
}

TEST_F(PosixProfileTest, AFailedFirstWriteMakesNoFile) {
  const std::string folder = dir_ + "/config/sub";
  const std::string ini = folder + "/tagclip.ini";
  const Fault faults[] = {
      {"mkdir", 1, EACCES, true},
      {"mkdir", 2, ENOSPC, true},
      {"open", kCreateOpen, ENOSPC, true},
      {"write", 1, ENOSPC, true},
      {"fsync", 1, EIO, true},
      {"rename", 1, EIO, true},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::string(fault.call) + " #" + std::to_string(fault.nth));
    Inject(fault.call, fault.nth, fault.error);
    base::Result<ProfileFile::Flushed> flushed = Edit(ini, "new #NAME#");
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.status().error(), fault.error);
    EXPECT_EQ(Names(folder), std::vector<std::string>{});
  }
  Inject("", 0, 0);
  ASSERT_TRUE(Edit(ini, "new #NAME#").ok());
  EXPECT_EQ(Get(ini), kNew);
}

TEST_F(PosixProfileTest, AnUnchangedFileIsNotRewritten) {
  Put(ini_, kOld);
  struct stat before;
  ASSERT_EQ(::stat(ini_.c_str(), &before), 0);
  base::Result<ProfileFile::Flushed> flushed = Edit(ini_, "old #NAME#");
  ASSERT_TRUE(flushed.ok());
  EXPECT_EQ(*flushed, ProfileFile::Flushed::kUnchanged);
  EXPECT_EQ(Faults().Calls("open"), kCreateOpen - 1);
  EXPECT_EQ(Faults().Calls("write"), 0);
  EXPECT_EQ(Faults().Calls("rename"), 0);
  struct stat after;
  ASSERT_EQ(::stat(ini_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Get(ini_), kOld);
}

TEST_F(PosixProfileTest, AFileWithoutTheOwnersWriteBitIsLeftAloneByAnyone) {
  // Whoever runs the tests, root included.
  for (mode_t mode : {0444, 0464, 0466, 0500}) {
    SCOPED_TRACE(mode);
    Put(ini_, kOld, mode);
    Inject("", 0, 0);
    base::Result<ProfileFile::Flushed> flushed = Edit(ini_, "new #NAME#");
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.status().error(), EACCES);
    EXPECT_EQ(Faults().Calls("open"), kCreateOpen - 1);
    EXPECT_EQ(Faults().Calls("rename"), 0);
    EXPECT_EQ(Get(ini_), kOld);
    ASSERT_EQ(::chmod(ini_.c_str(), 0644), 0);
  }
}

// The id of a process that has ended.
pid_t GonePid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(PosixProfileTest, TemporaryFilesOfEndedRunsAreRemoved) {
  Put(ini_, kOld);
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  for (const std::string& name :
       {".tagclip.ini." + gone + ".0.tmp", ".tagclip.ini." + gone + ".17.tmp",
        ".tagclip.ini." + alive + ".0.tmp", ".tagclip.ini." + self + ".3.tmp",
        ".tagclip.ini." + gone + ".x.tmp", ".other.ini." + gone + ".0.tmp",
        "tagclip.ini." + gone + ".0.tmp"})
    Put(dir_ + "/" + name, "half");
  // Also by a run that has nothing to write.
  ASSERT_TRUE(Edit(ini_, "old #NAME#").ok());
  std::vector<std::string> expected = {".other.ini." + gone + ".0.tmp",
                                       ".tagclip.ini." + alive + ".0.tmp",
                                       ".tagclip.ini." + gone + ".x.tmp",
                                       ".tagclip.ini." + self + ".3.tmp",
                                       "tagclip.ini",
                                       "tagclip.ini." + gone + ".0.tmp"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir_), expected);
}

TEST_F(PosixProfileTest, TheRunGoesOnWithTheOldSettings) {
  fakes::FakePlatform fake;
  fake.process.executable = text::Text{dir_ + "/tagclip"};
  fake.files.AddFile("D:\\d\\a.zip", 3);
  fake.command_line.arguments = {"D:\\d\\a.zip"};
  Platform platform = fake.With(*profiles_);
  const std::string old = "[href]\nExtention=.ZIP;\nTemplate=<#NAME#>\n";
  for (const Fault& fault :
       std::vector<Fault>{{"open", kCreateOpen, ENOSPC, true},
                          {"write", 1, EIO, true},
                          {"fsync", 1, EIO, true},
                          {"rename", 1, EACCES, true}}) {
    SCOPED_TRACE(fault.call);
    Put(ini_, old);
    Inject(fault.call, fault.nth, fault.error);
    fake.clipboard.text.clear();
    EXPECT_EQ(driver::Run(platform), 0);
    EXPECT_EQ(fake.clipboard.text, "<a.zip>\r\n");
    EXPECT_EQ(Get(ini_), old);
    EXPECT_EQ(Faults().Calls(fault.call), fault.nth);
  }
}

}  // namespace
}  // namespace tagclip::platform
