// A picture's width and height in pixels (portable).
#include "imaging/measure.h"

#include "imaging/file_of_known_size.h"

namespace tagclip::imaging {

ImageSize MeasureImage(const std::string& path, const platform::Files& files,
                       std::optional<std::uint64_t> known_size,
                       base::Status* opened) {
  return MeasureOpened<ImageSize>(
      path, files, known_size, opened, [&](platform::ReadableFile& file) {
        return ReadPictureSize(file, PictureNameOf(path));
      });
}

}  // namespace tagclip::imaging
