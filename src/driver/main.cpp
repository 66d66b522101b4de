// The program's entry: the platform's services, then one run.
#include <exception>

#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  using namespace tagclip::platform;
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
    Platform platform{*command_line, *files,   *locale,  *clipboard,
                      *console,      *process, *profiles};
    return tagclip::driver::Run(platform);
  } catch (...) {
    return tagclip::driver::ReportFailure(console.get(), process.get(),
                                          std::current_exception());
  }
}
