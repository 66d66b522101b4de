// The Windows program with chosen system calls failing, for the tests under
// Wine: TAGCLIP_FAULT="Call:N:Error,..." makes the N-th call of the table
// entry Call (every call when N is 0) fail with GetLastError() == Error;
// TAGCLIP_FAULT_CALLS=Call adds a last line "Call: N calls" on standard
// error. The run is otherwise the program's own (Win32).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/program.h"
#include "tools/syscall_faults.h"

int main(int argc, char** argv) {
  auto& faults = tagclip::base::FaultInjector::Instance();
  const char* counted = std::getenv("TAGCLIP_FAULT_CALLS");
  if (counted != nullptr) faults.Watch();
  const char* spec = std::getenv("TAGCLIP_FAULT");
  for (std::string rest = spec ? spec : ""; !rest.empty();) {
    std::string item = rest.substr(0, rest.find(','));
    rest.erase(0, item.size() + (item.size() < rest.size() ? 1 : 0));
    std::size_t colon1 = item.find(':'), colon2 = item.rfind(':');
    // A name no table holds is a test's mistake.
    if (colon1 == colon2 || !faults.Arm(item.substr(0, colon1),
                                        std::atol(item.c_str() + colon1 + 1),
                                        std::atoi(item.c_str() + colon2 + 1)))
      return 99;
  }
  const int exit_code = tagclip::driver::RunProgram(argc, argv);
  if (counted != nullptr)
    std::fprintf(stderr, "%s: %ld calls\n", counted, faults.Calls(counted));
  return exit_code;
}
