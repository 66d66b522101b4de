// Splitting a Windows-style command line into arguments, on ANSI bytes or on
// UTF-16 code units (Win32; no system call, so that the tests build it on
// every host).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tagclip::platform::win32 {

// Position of the character after the one at `pos` (CharNextA on Windows).
using NextCharFn = std::function<std::size_t(std::string_view, std::size_t)>;

// The arguments after the program's name: blanks and control characters
// (0x20 and below) separate them, double quotes enclose stretches (and are
// dropped), a pair of double quotes where an argument would begin is
// skipped, a backslash is an ordinary character, and the first empty token
// ends the list.
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const NextCharFn& next_char);

// The same rule on the wide command line, every code unit a character of its
// own: only U+0022 is a quote and only units up to U+0020 separate, so a
// full-width quote or blank (U+FF02, U+3000) is part of its argument.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace tagclip::platform::win32
