// The whole program over the real platform: its services made, then one run
// (portable; linked with the platform layer of the OS).
#include "driver/program.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "driver/run.h"
#include "platform/platform.h"

namespace tagclip::driver {
namespace {

// Where memory is so short that a failure cannot even be raised (the
// run-time found no room for its reserve as the program started), the run
// still ends as exhausted memory does: the report, made while there was
// memory for it, and exit code 1.
platform::Console* console_for_last_report = nullptr;
const std::string* last_report = nullptr;

[[noreturn]] void EndWithoutMemory() {
  // A failure that escaped where none may is a fault of the program's own.
  if (std::current_exception()) std::abort();
  if (last_report != nullptr) console_for_last_report->WriteOut(*last_report);
  std::_Exit(1);
}

}  // namespace

int RunProgram(int argc, char** argv) {
  using namespace platform;
  std::set_terminate(EndWithoutMemory);
  // Made first, so that a failure while the others are made is reported too.
  std::unique_ptr<Console> console;
  std::unique_ptr<Process> process;
  try {
    console = MakeConsole();
    process = MakeProcess();
    static const std::string report =
        FormatFailureReport("EOutOfMemory", process->ModuleName(), 0,
                            "Out of memory", console->LineBreak()) +
        std::string(console->LineBreak());
    console_for_last_report = console.get();
    last_report = &report;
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
