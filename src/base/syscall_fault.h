// The system-call tables' shared parts: an entry that holds its call's name,
// the real function and the value it returns on failure, and the fault
// injector that makes a chosen call of a named entry fail (portable).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tagclip::base {

// Makes calls of named table entries fail, for the tests: the n-th call of
// an entry, or every call. Idle, it costs each call one atomic load.
class FaultInjector {
 public:
  static FaultInjector& Instance();

  // Every entry of a table names itself here once, as the program starts.
  void Register(const char* name);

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

  bool active() const { return active_.load(std::memory_order_acquire); }
  // Counts a call of `name`; the error it is to fail with, if it is to.
  std::optional<int> Strike(const char* name);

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

  std::atomic<bool> active_{false};
  mutable std::atomic_flag busy_;
  std::set<std::string, std::less<>> names_;
  std::vector<Fault> faults_;
  std::map<std::string, long, std::less<>> calls_;
  std::vector<const char*> log_;
};

// Marks an entry whose call returns the error number itself on failure
// (pthread_create) instead of a failure value and the error
// set aside.
struct ReturnsError {};

// One entry of a system-call table: called like the function it holds, it
// consults the fault injector first. `ErrorPlace` is where the system leaves
// its error (errno, GetLastError): Get() and Set(int). The arguments are
// forwarded as they come, so that the calling convention of the function's
// type (__stdcall on 32-bit Windows) never has to be taken apart.
template <typename Function, typename ErrorPlace>
class Syscall {
 public:
  Syscall(const char* name, Function real, std::intptr_t failure)
      : name_(name), real_(real), failure_(failure) {
    FaultInjector::Instance().Register(name);
  }
  Syscall(const char* name, Function real, ReturnsError)
      : name_(name), real_(real), returns_error_(true) {
    FaultInjector::Instance().Register(name);
  }

  template <typename... Args>
  auto operator()(Args&&... args) const
      -> decltype(std::declval<Function>()(std::forward<Args>(args)...)) {
    using Result =
        decltype(std::declval<Function>()(std::forward<Args>(args)...));
    FaultInjector& faults = FaultInjector::Instance();
    if (faults.active()) [[unlikely]] {
      // The injector's own work leaves the error of the call before alone.
      const int before = ErrorPlace::Get();
      std::optional<int> error = faults.Strike(name_);
      ErrorPlace::Set(error && !returns_error_ ? *error : before);
      if (error) {
        if constexpr (std::is_void_v<Result>) {
          return;
        } else if constexpr (std::is_pointer_v<Result>) {
          return reinterpret_cast<Result>(failure_);
        } else {
          return static_cast<Result>(returns_error_ ? *error : failure_);
        }
      }
    }
    return real_(std::forward<Args>(args)...);
  }

  const char* name() const { return name_; }

 private:
  const char* name_;
  Function real_;
  std::intptr_t failure_ = 0;
  bool returns_error_ = false;
};

}  // namespace tagclip::base
