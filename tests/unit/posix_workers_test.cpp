// The threads of the file work on a real POSIX system: started before their
// run, each with a descriptor table of its own, no more of them at work than
// the run asks for (POSIX).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/workers.h"
#include "tools/syscall_faults.h"

namespace tagclip::platform {
namespace {

using Clock = std::chrono::steady_clock;

// What the threads of one run saw: which took part, and whether a
// descriptor the caller holds was in the table of each of the others.
struct Seen {
  std::set<std::thread::id> threads;
  int others_holding = 0;  // threads besides the caller that had it open
  int others = 0;
};

class PosixWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(ends_), 0); }
  void TearDown() override {
    base::FaultInjector::Instance().Stop();
    ::close(ends_[0]);
    ::close(ends_[1]);
  }

  // Runs `threads` with `expected` started before; the caller's own share
  // waits (at most `bound`) until `wanted` threads in all have joined, so
  // that the threads the system gets going late still take part.
  Seen RunAndLook(unsigned expected, unsigned threads, unsigned wanted,
                  Clock::duration bound = std::chrono::seconds(10)) {
    Seen seen;
    std::mutex guard;
    std::unique_ptr<Workers> workers = MakeWorkers();
    if (expected > 0) workers->Expect(expected);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<unsigned> joined{0};
    workers->Run(threads, [&] {
      {
        std::lock_guard<std::mutex> lock(guard);
        seen.threads.insert(std::this_thread::get_id());
        if (std::this_thread::get_id() != caller) {
          ++seen.others;
          if (::fcntl(ends_[1], F_GETFD) != -1) ++seen.others_holding;
        }
      }
      ++joined;
      if (std::this_thread::get_id() != caller) return;
      const auto deadline = Clock::now() + bound;
      while (joined.load() < wanted && Clock::now() < deadline)
        std::this_thread::yield();
    });
    return seen;
  }

  int ends_[2] = {-1, -1};
};

TEST_F(PosixWorkersTest,
       ThreadsStartedBeforeTheRunEachHoldNoneOfItsDescriptors) {
  for (unsigned expected : {0u, 4u}) {
    SCOPED_TRACE(expected);
    Seen seen = RunAndLook(expected, 4, 4);
    EXPECT_EQ(seen.threads.size(), 4u);
    EXPECT_EQ(seen.others, 3);
    EXPECT_EQ(seen.others_holding, 0);
  }
}

TEST_F(PosixWorkersTest, ASystemThatCannotGiveATableOfItsOwnSharesTheCallers) {
  // As a kernel before 5.9 does.
  ASSERT_TRUE(base::FaultInjector::Instance().Arm("close_range", 0, EINVAL));
  Seen seen = RunAndLook(4, 4, 4);
  EXPECT_EQ(seen.others, 3);
  EXPECT_EQ(seen.others_holding, 3);
}

TEST_F(PosixWorkersTest, NoMoreThreadsWorkThanTheRunAsksFor) {
  // Four expected, two asked for: the caller waits two seconds for a third,
  // which never comes.
  Seen seen = RunAndLook(4, 2, 3, std::chrono::seconds(2));
  EXPECT_EQ(seen.threads.size(), 2u);
}

TEST_F(PosixWorkersTest, RefusedThreadsAreDoneWithout) {
  // The caller's first thread is granted, the one it starts next refused.
  ASSERT_TRUE(base::FaultInjector::Instance().Arm("pthread_create", 2, EAGAIN));
  Seen seen = RunAndLook(4, 4, 2);
  EXPECT_EQ(seen.threads.size(), 2u);
}

// The threads of this process.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST_F(PosixWorkersTest, ThreadsExpectedForARunThatNeverComesLeave) {
  const std::size_t before = ThreadCount();
  std::unique_ptr<Workers> workers = MakeWorkers();
  workers->Expect(8);
  workers.reset();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (ThreadCount() != before && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace tagclip::platform
