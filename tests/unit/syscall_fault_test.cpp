// The fault injector over table entries of its own: which call fails, with
// which error and value, and that unknown names are refused (portable).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tools/syscall_faults.h"

namespace tagclip::base {
namespace {

// Per thread, like errno.
thread_local int last_error = 0;
// Where the table entries keep their error: an injected failure shows up in last_error through
// Set, and the tests read that variable directly.
struct ErrorPlace {
  static int Get() { return last_error; }
  static void Set(int error) { last_error = error; }
};

// A plain int is enough because only Add changes it, and the threaded test calls text instead.
int calls_made = 0;
int Add(int a, int b) {
  ++calls_made;
  return a + b;
}
const char* Text(const char* text) { return text; }
int Spawn() { return 0; }

template <typename Function>
using Entry = Syscall<Function, ErrorPlace>;

// A table of the kind the backends have.
struct Table {
  // The last argument is what a failed call returns: -1 here, a null pointer for text.
  Entry<int (*)(int, int)> add{"test_add", Add, -1};
  Entry<const char* (*)(const char*)> text{"test_text", Text, 0};
  // With ReturnsError the injected error is itself the return value, and last_error stays
  // untouched.
  Entry<int (*)()> spawn{"test_spawn", Spawn, ReturnsError{}};
};
const Table table;

class SyscallFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    last_error = 0;
    calls_made = 0;
  }
  // The injector is one shared instance, so a fault left armed would carry over into the next
  // test.
  void TearDown() override { faults.Stop(); }
  FaultInjector& faults = FaultInjector::Instance();
};

TEST_F(SyscallFaultTest, TheNthCallFailsWithTheErrorAndTheOthersAreReal) {
  ASSERT_TRUE(faults.Arm("test_add", 2, 28));
  EXPECT_EQ(table.add(1, 2), 3);
  EXPECT_EQ(last_error, 0);
  EXPECT_EQ(table.add(1, 2), -1);
  EXPECT_EQ(last_error, 28);
  EXPECT_EQ(table.add(1, 2), 3);
  // The failing call does not reach the real function.
  EXPECT_EQ(calls_made, 2);
  // The count includes the injected failure: three calls through the entry, of which two reached
  // Add.
  EXPECT_EQ(faults.Calls("test_add"), 3);
  // Other entries are counted, never failed.
  EXPECT_STREQ(table.text("a"), "a");
  EXPECT_EQ(faults.Log(), (std::vector<std::string>{"test_add", "test_add",
                                                    "test_add", "test_text"}));
}

TEST_F(SyscallFaultTest, EveryCallFailsWhenNIsZero) {
  ASSERT_TRUE(faults.Arm("test_text", 0, 5));
  for (int i = 0; i < 3; ++i) {
    // Cleared on each pass so that the check below proves this call set the error, not an earlier
    // one.
    last_error = 0;
    EXPECT_EQ(table.text("a"), nullptr);
    EXPECT_EQ(last_error, 5);
  }
  EXPECT_EQ(table.add(2, 2), 4);
}

TEST_F(SyscallFaultTest, AnEntryThatReturnsItsErrorReturnsTheInjectedOne) {
  ASSERT_TRUE(faults.Arm("test_spawn", 1, 12));
  EXPECT_EQ(table.spawn(), 12);
  EXPECT_EQ(last_error, 0);
  EXPECT_EQ(table.spawn(), 0);
}

TEST_F(SyscallFaultTest, SeveralFaultsAtOnce) {
  ASSERT_TRUE(faults.Arm("test_add", 1, 1));
  // Calls are counted per name: the second text call fails although it is the third call overall.
  ASSERT_TRUE(faults.Arm("test_text", 2, 2));
  EXPECT_EQ(table.add(0, 0), -1);
  EXPECT_STREQ(table.text("a"), "a");
  EXPECT_EQ(table.text("a"), nullptr);
  EXPECT_EQ(last_error, 2);
}

TEST_F(SyscallFaultTest, AnUnknownNameOrANegativeNIsRefusedAndArmsNothing) {
  EXPECT_FALSE(faults.Arm("test_ad", 1, 1));
  EXPECT_FALSE(faults.Arm("", 1, 1));
  EXPECT_FALSE(faults.Arm("test_add", -1, 1));
  EXPECT_FALSE(faults.active());
  EXPECT_EQ(table.add(1, 1), 2);
}

TEST_F(SyscallFaultTest, StoppedOrWatchingNothingFails) {
  ASSERT_TRUE(faults.Arm("test_add", 0, 1));
  faults.Stop();
  EXPECT_EQ(table.add(1, 1), 2);
  // The call made after Stop is not counted, and nothing remains of the armed fault.
  EXPECT_EQ(faults.Calls("test_add"), 0);
  faults.Watch();
  last_error = 9;  // an earlier call's
  EXPECT_EQ(table.add(1, 1), 2);
  // Watch counts calls without failing them, and a real call that succeeds leaves the earlier
  // error in place.
  EXPECT_EQ(faults.Calls("test_add"), 1);
  EXPECT_EQ(last_error, 9);
}

TEST_F(SyscallFaultTest, OneCallOfManyThreadsFails) {
  // The 8 threads make 8 * 250 = 2000 calls, so the 500th comes up in whichever thread gets there,
  // however they interleave.
  ASSERT_TRUE(faults.Arm("test_text", 500, 7));
  std::atomic<int> failed = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i)
        if (table.text("a") == nullptr) ++failed;
    });
  for (std::thread& thread : threads) thread.join();
  // Two failures would mean that two threads had been given the same call number, none that the
  // number was skipped.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(faults.Calls("test_text"), 2000);
}

}  // namespace
}  // namespace tagclip::base
