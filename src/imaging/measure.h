// A picture's width and height in pixels (portable).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tagclip::imaging {

struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// 0 and 0 for anything that cannot be measured; never fails.
ImageSize MeasureImage(const std::string& path, platform::Platform& platform);

}  // namespace tagclip::imaging
