// The running executable's full path (Win32).
#pragma once

#include <string>

namespace tagclip::platform::win32 {

// Read whole, however long: the buffer grows until the path fits.
std::string ModulePath();

}  // namespace tagclip::platform::win32
