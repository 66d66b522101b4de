// The fault injector of the test programs (portable).
#include "tools/syscall_faults.h"

namespace tagclip::base {
namespace {

bool TableHolds(std::string_view name) {
  for (const SyscallName* entry = syscall_names; entry != nullptr;
       entry = entry->next)
    if (name == entry->name) return true;
  return false;
}

}  // namespace

FaultInjector& FaultInjector::Instance() {
  static FaultInjector injector;
  return injector;
}

bool FaultInjector::Arm(std::string_view name, long nth, int error) {
  // Checked before anything changes, so a refused fault leaves earlier faults and counts as they
  // were.
  if (nth < 0 || !TableHolds(name)) return false;
  Lock lock(busy_);
  faults_.push_back({std::string(name), nth, error});
  active_ = true;
  syscall_hook.store(this, std::memory_order_release);
  return true;
}

// Drops faults armed earlier, so to have both, call this before Arm. Arm keeps the counts: after
// two counted calls, an `nth` of 3 strikes the next one.
void FaultInjector::Watch() {
  Lock lock(busy_);
  faults_.clear();
  calls_.clear();
  log_.clear();
  active_ = true;
  syscall_hook.store(this, std::memory_order_release);
}

void FaultInjector::Stop() {
  // A Strike that gets the lock only after Stop finds active_ false and counts nothing.
  syscall_hook.store(nullptr, std::memory_order_release);
  Lock lock(busy_);
  active_ = false;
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
  if (!active_) return std::nullopt;
  // Only the pointer is kept, so the name must outlive the log.
  log_.push_back(name);
  long call = ++calls_[name];
  // The first match in arming order wins: with nth 0, error 5 armed before nth 2, error 8, call 2
  // gives 5.
  for (const Fault& fault : faults_)
    if (fault.name == name && (fault.nth == 0 || fault.nth == call))
      return fault.error;
  return std::nullopt;
}

}  // namespace tagclip::base
