// A path made absolute from the working folder and normalised by its text
// alone, as the POSIX backend gives it before the file facts are taken
// (POSIX; no system call).
#pragma once

#include <string>
#include <string_view>

namespace tagclip::platform::posix {

// `path` joined to `working_folder` (itself absolute) unless it begins with
// "/", then rid of "." components, empty ones (repeated or trailing "/") and
// every ".." together with the component before it; ".." at the root stays
// at the root. No symbolic link is followed, so the folders are those the
// path names. "/" alone is the root.
std::string NormalisePath(std::string_view working_folder,
                          std::string_view path);

}  // namespace tagclip::platform::posix
