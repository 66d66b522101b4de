// Threads that share out the run's file work (interface; one implementation
// per OS).
#pragma once

#include <functional>
#include <memory>

namespace tagclip::platform {

// This base runs everything on the caller's thread alone; the backends start
// threads of their own.
class Workers {
 public:
  virtual ~Workers() = default;
  // How many threads, the caller's included, are worth running at once on
  // file work; 1 runs it on the caller's thread alone.
  virtual unsigned Count() const { return 1; }
  // Starts now the threads of the Run to come, `threads` in all with the
  // caller's, so that their start-up goes on beside the caller's work until
  // then; that Run uses them, whatever it asks for. Asked at most once, before
  // Run.
  virtual void Expect(unsigned threads) { (void)threads; }
  // Runs `work` on up to `threads - 1` new threads and on the caller's own,
  // and returns when every one of them that ran it has returned; a thread
  // that gets going only after the caller's own has returned does not run
  // it. A thread the system refuses is done without, so `work` must take
  // its share from a common pool; `work` must not throw.
  virtual void Run(unsigned threads, const std::function<void()>& work) {
    (void)threads;
    work();
  }
};

std::unique_ptr<Workers> MakeWorkers();

}  // namespace tagclip::platform
