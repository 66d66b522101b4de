// A picture's width and height in pixels (portable).
#include "imaging/measure.h"

#include <new>

namespace tagclip::imaging {

ImageSize MeasureImage(const std::string& path, const platform::Files& files) {
  try {
    auto file = files.OpenForReading(path);
    // A file that cannot be opened is measured as no picture.
    if (!file) return {};
    return ReadPictureSize(**file, PictureNameOf(path));
  } catch (const std::bad_alloc&) {
    // A picture that cannot be measured only gives 0 and 0.
    return {};
  }
}

ImageSize MeasureImage(const std::string& path, platform::Platform& platform) {
  return MeasureImage(path, platform.files);
}

}  // namespace tagclip::imaging
