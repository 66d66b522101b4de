// The fault injector of the test programs: makes chosen calls of named
// system-call table entries fail, and counts and logs the calls (portable).
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/syscall.h"

namespace tagclip::base {

// Put between the tables and the system while armed or watching; the real
// calls alone once stopped.
class FaultInjector final : public SyscallHook {
 public:
  static FaultInjector& Instance();

  // From now on the `nth` call of `name` (every call when `nth` is 0) fails
  // with `error`; calls are counted from the first fault armed. False, and
  // nothing armed, for a name no table holds or an `nth` below 0.
  bool Arm(std::string_view name, long nth, int error);
  // Counts and logs the calls from now on, failing none.
  void Watch();
  // Back to the real calls alone; the counts and the log are dropped.
  void Stop();

  // The calls of `name` made since the counting began.
  long Calls(std::string_view name) const;
  // The names of the calls made since the counting began, in order.
  std::vector<std::string> Log() const;

  // Whether it stands between the tables and the system.
  bool active() const {
    return syscall_hook.load(std::memory_order_acquire) == this;
  }
  // Counts a call of `name`; the error it is to fail with, if it is to.
  std::optional<int> Strike(const char* name) override;

 private:
  struct Fault {
    std::string name;
    long nth;
    int error;
  };

  // Held for every other member. A spin lock: the calls it guards are few
  // and short, and the Windows build's C++ library has no std::mutex.
  class Lock {
   public:
    explicit Lock(std::atomic_flag& flag) : flag_(flag) {
      while (flag_.test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Lock() { flag_.clear(std::memory_order_release); }

   private:
    std::atomic_flag& flag_;
  };

  mutable std::atomic_flag busy_;
  bool active_ = false;
  std::vector<Fault> faults_;
  std::map<std::string, long, std::less<>> calls_;
  std::vector<const char*> log_;
};

}  // namespace tagclip::base
