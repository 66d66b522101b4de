// Threads for the run's file work, from pthreads (POSIX).
#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <vector>

#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

// Twice as many threads as processors the process may run on (its affinity
// mask, which taskset and the CPU sets of containers narrow), since file work
// waits on the kernel as much as it runs (measured: on two processors two
// threads gain nothing and four halve the time); past eight they only add
// start-up. One processor gains nothing from threads.
constexpr unsigned kMaxThreads = 8;

void* RunWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

class PosixWorkers final : public Workers {
 public:
  unsigned Count() const override {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // A mask the system does not tell (more processors than the set holds)
    // leaves the most threads.
    const unsigned processors =
        posix::System().sched_getaffinity(0, sizeof allowed, &allowed) == 0
            ? static_cast<unsigned>(CPU_COUNT(&allowed))
            : kMaxThreads;
    return processors <= 1 ? 1 : std::min(2 * processors, kMaxThreads);
  }

  void Run(unsigned threads, const std::function<void()>& work) override {
    std::vector<pthread_t> started;
    started.reserve(threads > 1 ? threads - 1 : 0);
    pthread_attr_t attr;
    bool small_stack = pthread_attr_init(&attr) == 0;
    // The work needs little stack: a small one keeps the memory low.
    if (small_stack) pthread_attr_setstacksize(&attr, 256 * 1024);
    for (unsigned i = 1; i < threads; ++i) {
      pthread_t thread;
      if (posix::System().pthread_create(
              &thread, small_stack ? &attr : nullptr, RunWork,
              const_cast<std::function<void()>*>(&work)) != 0)
        break;
      started.push_back(thread);
    }
    if (small_stack) pthread_attr_destroy(&attr);
    work();
    for (pthread_t thread : started) pthread_join(thread, nullptr);
  }
};

}  // namespace

std::unique_ptr<Workers> MakeWorkers() {
  return std::make_unique<PosixWorkers>();
}

}  // namespace tagclip::platform
