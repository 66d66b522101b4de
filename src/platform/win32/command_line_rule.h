// Splitting a Windows-style command line into arguments (Win32; no system
// call, so that the tests build it on every host).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tagclip::platform::win32 {

// Position of the character after the one at `pos` (CharNextA on Windows).
using NextCharFn = std::function<std::size_t(std::string_view, std::size_t)>;

// The arguments after the program's name: blanks and control bytes separate
// them, double quotes enclose stretches (and are dropped), a pair of double
// quotes where an argument would begin is skipped, a backslash is an ordinary
// byte, and the first empty token ends the list.
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const NextCharFn& next_char);

}  // namespace tagclip::platform::win32
