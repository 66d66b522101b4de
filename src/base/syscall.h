// The system-call tables' shared entry: its call's name, the real function
// and the value it returns on failure, and the place where a test program
// puts its fault injector between the tables and the system (portable).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace tagclip::base {

// What a test program puts between the tables and the system: asked before
// each call of an entry whether that call is to fail, and with which error.
// The program itself never sets one.
class SyscallHook {
 public:
  virtual std::optional<int> Strike(const char* name) = 0;

 protected:
  ~SyscallHook() = default;
};

// The hook in force, if any.
inline std::atomic<SyscallHook*> syscall_hook{nullptr};

// The names of every table's entries, linked as the tables are made, so
// that a test can refuse a name no table holds.
struct SyscallName {
  const char* name;
  const SyscallName* next;
};
inline constinit const SyscallName* syscall_names = nullptr;

// Marks an entry whose call returns the error number itself on failure
// (pthread_create) instead of a failure value and the error set aside.
struct ReturnsError {};

// One entry of a system-call table: called like the function it holds; with
// a hook in force, the hook is asked first. `ErrorPlace` is where the system
// leaves its error (errno, GetLastError): Get() and Set(int). The arguments
// are forwarded as they come, so that the calling convention of the
// function's type (__stdcall on 32-bit Windows) never has to be taken apart.
template <typename Function, typename ErrorPlace>
class Syscall {
 public:
  Syscall(const char* name, Function real, std::intptr_t failure)
      : link_{name, syscall_names}, real_(real), failure_(failure) {
    syscall_names = &link_;
  }
  Syscall(const char* name, Function real, ReturnsError)
      : link_{name, syscall_names}, real_(real), returns_error_(true) {
    syscall_names = &link_;
  }
  Syscall(const Syscall&) = delete;
  Syscall& operator=(const Syscall&) = delete;

  template <typename... Args>
  auto operator()(Args&&... args) const
      -> decltype(std::declval<Function>()(std::forward<Args>(args)...)) {
    using Result =
        decltype(std::declval<Function>()(std::forward<Args>(args)...));
    if (SyscallHook* hook = syscall_hook.load(std::memory_order_acquire))
        [[unlikely]] {
      // The hook's own work leaves the error of the call before alone.
      const int before = ErrorPlace::Get();
      std::optional<int> error = hook->Strike(link_.name);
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

  // The real function, never the hook: for code that may touch nothing of
  // the program's memory (a child that shares it until it runs a tool).
  Function real() const { return real_; }
  const char* name() const { return link_.name; }

 private:
  SyscallName link_;
  Function real_;
  std::intptr_t failure_ = 0;
  bool returns_error_ = false;
};

}  // namespace tagclip::base
