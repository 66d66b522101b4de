// Threads for the run's file work, from CreateThread (Win32).
#include "platform/workers.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

using win32::System;

// Two threads at most: under Wine every file call is a round trip to its one
// server process, and a third thread only queues there.
constexpr unsigned kMaxThreads = 2;

DWORD WINAPI RunWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

class Win32Workers final : public Workers {
 public:
  unsigned Count() const override {
    // The processors the process may run on (start /affinity narrows them);
    // a mask the system does not tell leaves the most threads.
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!win32::System().GetProcessAffinityMask(System().GetCurrentProcess(),
                                                &process_mask, &system_mask))
      return kMaxThreads;
    unsigned processors = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++processors;
    return std::clamp<unsigned>(processors, 1, kMaxThreads);
  }

  void Run(unsigned threads, const std::function<void()>& work) override {
    std::vector<win32::Handle> started;
    started.reserve(threads > 1 ? threads - 1 : 0);
    for (unsigned i = 1; i < threads; ++i) {
      // The work needs little stack: a small reserve keeps the memory low.
      HANDLE thread = win32::System().CreateThread(
          nullptr, 256 * 1024, RunWork,
          const_cast<std::function<void()>*>(&work),
          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
      if (thread == nullptr) break;
      started.emplace_back(thread);
    }
    work();
    for (const win32::Handle& thread : started)
      win32::System().WaitForSingleObject(thread.get(), INFINITE);
  }
};

}  // namespace

std::unique_ptr<Workers> MakeWorkers() {
  return std::make_unique<Win32Workers>();
}

}  // namespace tagclip::platform
