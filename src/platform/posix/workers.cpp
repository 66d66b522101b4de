// Threads for the run's file work, from pthreads (POSIX).
#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

// Twice as many threads as processors the process may run on (its affinity
// mask, which taskset and the CPU sets of containers narrow), since file work
// waits on the kernel as much as it runs (measured: on two processors two
// threads gain nothing and four halve the time); past eight they only add
// start-up. One processor gains nothing from threads.
constexpr unsigned kMaxThreads = 8;

// What the threads of one Run share. Each thread holds it too: a thread that
// the system gets going only after the caller's work is done (on a busy
// machine) finds it closed and takes no part, so the caller waits for the
// threads that work, never for one still to be scheduled. Atomics, never a
// lock: a thread counts itself working before it looks whether the run is
// closed, and the caller closes before it looks at the count (all in one
// order, the atomics' default), so either the caller waits for the thread or
// the thread sees the run closed. The caller sleeps only on the count, and
// the last thread to leave wakes it.
struct Shared {
  Shared(const std::function<void()>& work, unsigned threads)
      : work(work), to_start(threads - 1) {}
  ~Shared() {
    if (attr_made) pthread_attr_destroy(&attr);
  }
  const std::function<void()>& work;  // valid until closed
  pthread_attr_t attr;
  bool attr_made = false;
  std::atomic<bool> closed{false};
  std::atomic<unsigned> working{0};
  std::atomic<unsigned> to_start;
};

void* RunWork(void* held);

// Starts one more thread, unless all are started or the work is done;
// whether it did. Never throws: it runs on the new threads too, where an
// exception would end the program.
bool StartNext(const std::shared_ptr<Shared>& shared) noexcept {
  for (unsigned left = shared->to_start.load();;) {
    if (shared->closed.load() || left == 0) return false;
    if (shared->to_start.compare_exchange_weak(left, left - 1)) break;
  }
  std::unique_ptr<std::shared_ptr<Shared>> held;
  try {
    held = std::make_unique<std::shared_ptr<Shared>>(shared);
  } catch (const std::bad_alloc&) {
    // Short of memory: the threads that run do without the others.
  }
  pthread_t thread;
  if (held && posix::System().pthread_create(&thread, &shared->attr, RunWork,
                                             held.get()) == 0) {
    held.release();  // the thread's now
    return true;
  }
  // Refused: the threads that run do without the others.
  shared->to_start.store(0);
  return false;
}

// Leaves the work; the last thread to leave wakes the caller.
void Leave(Shared& shared) {
  if (shared.working.fetch_sub(1) == 1) shared.working.notify_all();
}

// A started thread works at once: the caller starts them all (measured: a
// thread that starts the next before it works holds every later one back by
// its own start-up, a millisecond on a busy machine, and a run of 4,000 files
// then goes on fewer threads for most of its time).
void* RunWork(void* held) {
  const std::unique_ptr<std::shared_ptr<Shared>> owned(
      static_cast<std::shared_ptr<Shared>*>(held));
  Shared& shared = **owned;
  shared.working.fetch_add(1);
  if (shared.closed.load()) {
    Leave(shared);
    return nullptr;
  }
  shared.work();
  Leave(shared);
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
    auto shared = std::make_shared<Shared>(work, std::max(threads, 1u));
    shared->attr_made = pthread_attr_init(&shared->attr) == 0;
    if (!shared->attr_made) {
      work();
      return;
    }
    // The work needs little stack: a small one keeps the memory low.
    pthread_attr_setstacksize(&shared->attr, 256 * 1024);
    pthread_attr_setdetachstate(&shared->attr, PTHREAD_CREATE_DETACHED);
    // Every thread started before the caller takes its own share.
    while (StartNext(shared)) {
    }
    work();
    shared->closed.store(true);
    for (unsigned working; (working = shared->working.load()) != 0;)
      shared->working.wait(working);
  }
};

}  // namespace

std::unique_ptr<Workers> MakeWorkers() {
  return std::make_unique<PosixWorkers>();
}

}  // namespace tagclip::platform
