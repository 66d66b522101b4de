// The fault injector of the system-call tables (portable).
#include "base/syscall_fault.h"

namespace tagclip::base {

// The static is built on the first call, so a table entry constructed during program start can
// register whatever the order of initialisation across source files.
FaultInjector& FaultInjector::Instance() {
  static FaultInjector injector;
  return injector;
}

void FaultInjector::Register(const char* name) {
  Lock lock(busy_);
  names_.emplace(name);
}

bool FaultInjector::Arm(std::string_view name, long nth, int error) {
  Lock lock(busy_);
  // An unknown name or a negative count returns before anything is stored, so faults armed earlier
  // stay as they are.
  if (nth < 0 || !names_.contains(name)) return false;
  faults_.push_back({std::string(name), nth, error});
  active_.store(true, std::memory_order_release);
  return true;
}

// Drops armed faults too, so an Arm meant to go with a Watch has to come after it.
void FaultInjector::Watch() {
  Lock lock(busy_);
  faults_.clear();
  calls_.clear();
  log_.clear();
  active_.store(true, std::memory_order_release);
}

void FaultInjector::Stop() {
  Lock lock(busy_);
  active_.store(false, std::memory_order_release);
  faults_.clear();
  calls_.clear();
  log_.clear();
}

long FaultInjector::Calls(std::string_view name) const {
  Lock lock(busy_);
  auto found = calls_.find(name);
  return found == calls_.end() ? 0 : found->second;
}

std::vector<std::string> FaultInjector::Log() const {
  Lock lock(busy_);
  return std::vector<std::string>(log_.begin(), log_.end());
}

std::optional<int> FaultInjector::Strike(const char* name) {
  Lock lock(busy_);
  // Stop may have run between the caller's look at active() and this lock; such a call is neither
  // counted nor logged.
  if (!active_.load(std::memory_order_relaxed)) return std::nullopt;
  log_.push_back(name);
  // A new name starts at 0, so its first call is number 1; with nth 2 the first call passes and
  // the second fails.
  long call = ++calls_[name];
  // Faults are tried in the order they were armed, and a match is not removed.
  for (const Fault& fault : faults_)
    if (fault.name == name && (fault.nth == 0 || fault.nth == call))
      return fault.error;
  return std::nullopt;
}

}  // namespace tagclip::base
