// Files opened for measuring on a real POSIX file system: pictures, things
// that are no plain file, a picture gone since the existence test (POSIX).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "imaging/measure.h"
#include "platform/files.h"
#include "platform/posix/syscall.h"
#include "tools/syscall_faults.h"

namespace tagclip::imaging {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tagclip-files-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string CopyFixture(const std::string& name) {
    std::string to = dir_ + "/" + name;
    std::ifstream in(std::string(TAGCLIP_FIXTURES) + "/" + name,
                     std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return to;
  }

  std::string dir_;
  std::unique_ptr<platform::Files> files_ = platform::MakeFiles();
};

TEST_F(PosixFilesTest, MeasuresAPicture) {
  std::string path = CopyFixture("png-rgb.png");
  EXPECT_EQ(MeasureImage(path, *files_), (ImageSize{45, 27}));
  auto file = files_->OpenForReading(path);
  ASSERT_TRUE(file.ok());
  char bytes[8];
  EXPECT_EQ((*file)->ReadAt(1, bytes, 3), 3u);
  EXPECT_EQ(std::string(bytes, 3), "PNG");
  EXPECT_EQ((*file)->ReadAt(1 << 20, bytes, 8), 0u);
}

TEST_F(PosixFilesTest, APictureDeletedAfterTheExistenceTestGivesNothing) {
  std::string path = CopyFixture("jpeg-baseline.jpg");
  ASSERT_TRUE(files_->Stat(path).ok());
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_EQ(MeasureImage(path, *files_), ImageSize{});
}

TEST_F(PosixFilesTest, WhatIsNoPlainFileGivesNothingAndNeverWaits) {
  // A FIFO put in a picture's place since the existence test, without a
  // writer: neither the open nor the read may wait for one.
  std::string fifo = dir_ + "/fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(MeasureImage(fifo, *files_), ImageSize{});
  EXPECT_EQ(MeasureImage(dir_, *files_), ImageSize{});
  EXPECT_EQ(files_->OpenForReading(dir_ + "/none.png").status().error(),
            ENOENT);
  EXPECT_EQ(files_->OpenForReading("").status().error(), ENOENT);
}

TEST_F(PosixFilesTest, AFileWaitsForADescriptorAnotherGivesBack) {
  std::string path = CopyFixture("png-rgb.png");
  auto held = files_->OpenForReading(path);
  ASSERT_TRUE(held.ok());
  // Every descriptor the process may have is open, until another thread
  // gives its own back once the open has been refused.
  base::FaultInjector& faults = base::FaultInjector::Instance();
  ASSERT_TRUE(faults.Arm("open", 0, EMFILE));
  std::thread giver([&] {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (faults.Calls("open") == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    faults.Stop();
    held = base::Status::Failed(0);
  });
  EXPECT_EQ(MeasureImage(path, *files_), (ImageSize{45, 27}));
  giver.join();
  // None of the run's own files open: a shortage not the run's own, told
  // as one.
  ASSERT_TRUE(faults.Arm("open", 0, EMFILE));
  auto refused = files_->OpenForReading(path);
  faults.Stop();
  EXPECT_EQ(refused.status().error(), EMFILE);
  EXPECT_TRUE(refused.status().out_of_memory());
}

}  // namespace
}  // namespace tagclip::imaging
