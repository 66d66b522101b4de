// A picture's width and height in pixels as a browser shows it, read from the
// picture's own header (portable).
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace tagclip::imaging {

struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// Recognises the format by its content: JPEG, PNG and APNG, GIF, BMP, WebP,
// AVIF and HEIF, TIFF, ICO and CUR. A picture that its metadata turns by a
// quarter is given turned, as a browser shows it. 0 and 0 for anything else,
// and for damaged, truncated or implausible headers. Reads a few small pieces
// at known offsets, never more than 1 MiB in all.
ImageSize ReadPictureSize(platform::ReadableFile& file);

}  // namespace tagclip::imaging
