// The program's entry: the platform's services, then one run.
#include <new>

#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  using namespace tagclip::platform;
  try {
    // The locale is read first: everything after it depends on it.
    std::unique_ptr<Locale> locale = MakeLocale();
    std::unique_ptr<CommandLine> command_line = MakeCommandLine(argc, argv);
    std::unique_ptr<Files> files = MakeFiles();
    std::unique_ptr<Clipboard> clipboard = MakeClipboard();
    std::unique_ptr<Console> console = MakeConsole();
    std::unique_ptr<Profiles> profiles = MakeProfiles(*locale);
    Platform platform{*command_line, *files,   *locale,
                      *clipboard,    *console, *profiles};
    return tagclip::driver::Run(platform);
  } catch (const std::bad_alloc&) {
    return 1;
  }
}
