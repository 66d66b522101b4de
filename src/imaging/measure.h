// A picture's width and height in pixels (portable).
#pragma once

#include <string>

#include "imaging/picture_size.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace tagclip::imaging {

// 0 and 0 for anything that cannot be measured, a file that has gone or
// cannot be opened among them; never fails and never reports.
ImageSize MeasureImage(const std::string& path, const platform::Files& files);
ImageSize MeasureImage(const std::string& path, platform::Platform& platform);

}  // namespace tagclip::imaging
