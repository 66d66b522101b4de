// The tools the backend starts as child processes (the clipboard tools, the
// notification client): found on PATH, each in a process group of its own,
// waited for until a deadline, stopped with every process they started
// (POSIX).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/clipboard.h"

namespace tagclip::platform::posix {

using Clock = std::chrono::steady_clock;

// The program that `name` names on PATH: the first absolute folder on it
// that holds an executable plain file of that name; empty when there is
// none. Empty and relative entries, which would run a program from the
// working folder (often a folder just downloaded), are passed over, and so
// is a folder of that name; each is added to `skipped`.
std::string FindOnPath(const std::string& name, std::vector<PathSkip>& skipped);

// How a tool ended, as waitid() tells it.
struct Ending {
  bool well = false;
  std::string how;  // "exit status 1", "killed by signal 9"
};

// Starts the tool at `file` with the argument vector `argv` (ended by a null
// pointer), `input` as its standard input, its output into `output` and its
// errors into `errors`, in a process group of its own; `held`, where not -1,
// becomes its descriptor 3. The tool is killed should the program die before
// it ends, and keeps nothing else of the program's, nor of its caller's,
// open: a tool that stays behind to serve the text holds no pipe of theirs.
base::Result<pid_t> StartTool(const std::string& file, const char* const* argv,
                              int input, int output, int errors, int held = -1);

// Waits until `pid` ends or `deadline` passes, leaving it to be reaped, so
// that its process group stays while the caller stops what else is in it.
// Nothing when it did not end in time.
std::optional<Ending> WaitUntil(pid_t pid, Clock::time_point deadline);

// Waits for `pid`'s end and takes it.
void Reap(pid_t pid);

// Kills the process group of `pid`, a tool started by StartTool, with every
// process it started, and takes the tool's end.
void StopTool(pid_t pid);

}  // namespace tagclip::platform::posix
