// The whole program over the real platform: its services made, then one run
// (portable; linked with the platform layer of the OS).
#include "driver/program.h"

#include <exception>
#include <memory>

#include "driver/run.h"
#include "platform/platform.h"

namespace tagclip::driver {

int RunProgram(int argc, char** argv) {
  using namespace platform;
  // Made first, so that a failure while the others are made is reported too.
  std::unique_ptr<Console> console;
  std::unique_ptr<Process> process;
  try {
    console = MakeConsole();
    process = MakeProcess();
    // The locale is read next: everything after it depends on it.
    std::unique_ptr<Locale> locale = MakeLocale();
    std::unique_ptr<CommandLine> command_line = MakeCommandLine(argc, argv);
    std::unique_ptr<Files> files = MakeFiles();
    std::unique_ptr<Clipboard> clipboard = MakeClipboard();
    std::unique_ptr<Profiles> profiles = MakeProfiles(*locale);
    std::unique_ptr<Workers> workers = MakeWorkers();
    std::unique_ptr<SendTo> send_to = MakeSendTo();
    Platform platform{*command_line, *files,    *locale,  *clipboard, *console,
                      *process,      *profiles, *workers, *send_to};
    return Run(platform);
  } catch (...) {
    return ReportFailure(console.get(), process.get(),
                         std::current_exception());
  }
}

}  // namespace tagclip::driver
