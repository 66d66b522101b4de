// Threads for the run's file work, from pthreads (POSIX).
#include "platform/workers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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
// threads that work, never for one still to be scheduled.
struct Shared {
  Shared(const std::function<void()>& work, unsigned threads)
      : work(work), to_start(threads - 1) {}
  ~Shared() {
    if (attr_made) pthread_attr_destroy(&attr);
  }
  const std::function<void()>& work;  // valid until closed
  pthread_attr_t attr;
  bool attr_made = false;
  std::mutex guard;
  std::condition_variable left;
  bool closed = false;
  unsigned working = 0;
  unsigned to_start;
};

void* RunWork(void* held);

// Starts one more thread, unless all are started or the work is done;
// whether it did. Never throws: it runs on the new threads too, where an
// exception would end the program.
bool StartNext(const std::shared_ptr<Shared>& shared) noexcept {
  {
    std::lock_guard<std::mutex> lock(shared->guard);
    if (shared->closed || shared->to_start == 0) return false;
    --shared->to_start;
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
  std::lock_guard<std::mutex> lock(shared->guard);
  shared->to_start = 0;
  return false;
}

// The new threads start the others before they work, so that the caller
// starts only one and begins its own share at once, and a run whose work is
// soon done starts no more than it needs.
void* RunWork(void* held) {
  const std::unique_ptr<std::shared_ptr<Shared>> owned(
      static_cast<std::shared_ptr<Shared>*>(held));
  Shared& shared = **owned;
  {
    std::lock_guard<std::mutex> lock(shared.guard);
    if (shared.closed) return nullptr;
    ++shared.working;
  }
  while (StartNext(*owned)) {
  }
  shared.work();
  std::lock_guard<std::mutex> lock(shared.guard);
  --shared.working;
  shared.left.notify_all();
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
    StartNext(shared);
    work();
    std::unique_lock<std::mutex> lock(shared->guard);
    shared->closed = true;
    shared->left.wait(lock, [&] { return shared->working == 0; });
  }
};

}  // namespace

std::unique_ptr<Workers> MakeWorkers() {
  return std::make_unique<PosixWorkers>();
}

}  // namespace tagclip::platform
