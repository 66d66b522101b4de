// A picture's width and height in pixels (portable).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "imaging/picture_size.h"
#include "platform/files.h"

namespace tagclip::imaging {

// 0 and 0 for anything that cannot be measured, a file that has gone or
// cannot be opened among them; never fails and never reports. `known_size`,
// the length the existence test found, spares the reads that would only find
// the end of the file; a file that changed since is read as it was.
// `opened`, when given, is told why the file could not be opened.
ImageSize MeasureImage(const std::string& path, const platform::Files& files,
                       std::optional<std::uint64_t> known_size = {},
                       base::Status* opened = nullptr);

}  // namespace tagclip::imaging
