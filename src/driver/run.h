// The program's main sequence over the platform's services (portable).
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tagclip::driver {

// One run: settings, a snippet for every argument that names an existing file
// of a known kind, the snippets onto the clipboard. Returns the exit code: 0
// after a normal run, 1 after a failure that nothing caught, which is
// reported on the console.
int Run(platform::Platform& platform);

// Reports a failure that nothing caught, whatever its type, on `console`
// (none when it could not be made) and returns the exit code 1. `process`
// names the module; without it the report says "tagclip". `locale`, when
// there is one, gives the language of what a person at the desktop is told.
int ReportFailure(platform::Console* console, const platform::Process* process,
                  std::exception_ptr failure,
                  const platform::Locale* locale = nullptr);

// "Exception <class> in module <module> at <address>." line break,
// "<message>[.]" line break.
std::string FormatFailureReport(std::string_view class_name,
                                std::string_view module, std::uintptr_t address,
                                std::string_view message,
                                std::string_view line_break);

}  // namespace tagclip::driver
