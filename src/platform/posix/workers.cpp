// Threads for the run's file work, from pthreads (POSIX).
#include "platform/workers.h"

#include <linux/close_range.h>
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
// threads gain nothing and four halve the time), at most sixteen (measured on
// fifteen processors, 4,000 files: 8 threads examine them in 3.4 ms, 12 in
// 2.9, 16 in 2.7; with one descriptor table for all, more than eight only
// waited longer for it). One processor gains nothing from threads.
constexpr unsigned kMaxThreads = 16;

// What a run's threads share. Each thread holds it too: a thread that the
// system gets going only after the caller's work is done (on a busy machine)
// finds it closed and takes no part, so the caller waits for the threads that
// work, never for one still to be scheduled. Atomics, never a lock: a thread
// counts itself working before it looks whether the run is closed, and the
// caller closes before it looks at the count (all in one order, the atomics'
// default), so either the caller waits for the thread or the thread sees the
// run closed. The threads sleep only until the work is posted, the caller
// only on the count, and the last thread to leave wakes it.
struct Shared {
  explicit Shared(unsigned threads) : to_start(threads - 1) {}
  ~Shared() {
    if (attr_made) pthread_attr_destroy(&attr);
  }
  pthread_attr_t attr;
  bool attr_made = false;
  // The work, posted once; what it points to is valid until closed.
  std::atomic<const std::function<void()>*> work{nullptr};
  std::atomic<bool> closed{false};
  // How many more threads the work takes: no more than the Run asks for.
  std::atomic<int> seats{0};
  std::atomic<unsigned> working{0};
  std::atomic<unsigned> to_start;
};

// Posted where the threads will have no work, to let them go.
const std::function<void()> kNoWork = [] {};

// What a started thread is handed: the shared state, and whether it starts
// the others.
struct Handed {
  std::shared_ptr<Shared> shared;
  bool starts_others;
};

void* RunWork(void* handed);

// Starts one more thread, unless all are started or the work is done;
// whether it did. Never throws: it runs on the new threads too, where an
// exception would end the program.
bool StartNext(const std::shared_ptr<Shared>& shared,
               bool starts_others) noexcept {
  for (unsigned left = shared->to_start.load();;) {
    if (shared->closed.load() || left == 0) return false;
    if (shared->to_start.compare_exchange_weak(left, left - 1)) break;
  }
  std::unique_ptr<Handed> handed;
  try {
    handed.reset(new Handed{shared, starts_others});
  } catch (const std::bad_alloc&) {
    // Short of memory: the threads that run do without the others.
  }
  pthread_t thread;
  if (handed && posix::System().pthread_create(&thread, &shared->attr, RunWork,
                                               handed.get()) == 0) {
    handed.release();  // the thread's now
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

// The caller starts one thread and that one the others, so that their
// start-up costs the caller a single thread's; each then waits for the work
// (measured: a thread that starts the next before it works holds every later
// one back by its own start-up, a millisecond on a busy machine; all started
// by the caller, their start-up is the caller's).
void* RunWork(void* held) {
  const std::unique_ptr<Handed> handed(static_cast<Handed*>(held));
  Shared& shared = *handed->shared;
  // A descriptor table of the thread's own, with the standard descriptors
  // alone: the kernel locks a table in every open and close, and eight
  // threads sharing one spent a fifth of their time waiting there (perf,
  // 4,000 files). The run's other descriptors, a clipboard tool's input
  // among them, stay out of the copy, so a tool waiting for the end of its
  // input never waits for a worker. Where the system cannot (Linux before
  // 5.9), the thread shares the process's table.
  posix::System().close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
  if (handed->starts_others)
    while (StartNext(handed->shared, false)) {
    }
  const std::function<void()>* work;
  while ((work = shared.work.load()) == nullptr) shared.work.wait(nullptr);
  shared.working.fetch_add(1);
  if (!shared.closed.load() && shared.seats.fetch_sub(1) > 0) (*work)();
  Leave(shared);
  return nullptr;
}

class PosixWorkers final : public Workers {
 public:
  ~PosixWorkers() override {
    if (shared_) Close(*shared_);
  }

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

  void Expect(unsigned threads) override {
    if (shared_ || threads <= 1) return;
    shared_ = std::make_shared<Shared>(threads);
    shared_->attr_made = pthread_attr_init(&shared_->attr) == 0;
    if (!shared_->attr_made) {
      shared_->to_start.store(0);
      return;
    }
    // The work needs little stack: a small one keeps the memory low.
    pthread_attr_setstacksize(&shared_->attr, 256 * 1024);
    pthread_attr_setdetachstate(&shared_->attr, PTHREAD_CREATE_DETACHED);
    StartNext(shared_, true);
  }

  void Run(unsigned threads, const std::function<void()>& work) override {
    Expect(threads);
    if (!shared_) {
      work();
      return;
    }
    const std::shared_ptr<Shared> shared = std::move(shared_);
    shared->seats.store(static_cast<int>(std::max(threads, 1u)) - 1);
    shared->work.store(&work);
    shared->work.notify_all();
    work();
    Close(*shared);
    for (unsigned working; (working = shared->working.load()) != 0;)
      shared->working.wait(working);
  }

 private:
  // No thread takes part from now on; those still waiting for work leave.
  static void Close(Shared& shared) {
    shared.closed.store(true);
    const std::function<void()>* none = nullptr;
    if (shared.work.compare_exchange_strong(none, &kNoWork))
      shared.work.notify_all();
  }

  std::shared_ptr<Shared> shared_;  // the threads expected, until their Run
};

}  // namespace

std::unique_ptr<Workers> MakeWorkers() {
  return std::make_unique<PosixWorkers>();
}

}  // namespace tagclip::platform
