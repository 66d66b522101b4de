// A picture's width and height in pixels as a browser shows it, read from the
// picture's own header (portable).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace tagclip::imaging {

struct ImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// How a file is read. Browsers take a raster picture by its content, but an
// SVG document only by its name (a file URL's extension).
enum class PictureName {
  kAny,  // read by its content
  kSvg,  // ends in ".svg": read as an SVG document, and as nothing else
};

// kSvg for a path whose name ends in ".svg" in any letter case.
PictureName PictureNameOf(std::string_view path);

// Recognises the format by its content: JPEG, PNG and APNG, GIF, BMP, WebP,
// AVIF and HEIF, TIFF and BigTIFF, ICO and CUR. A picture that its metadata
// turns by a quarter is given turned, as a browser shows it. 0 and 0 for
// anything else, for damaged, truncated or implausible headers, and for headers
// a browser refuses to show. Reads a few small pieces at known offsets, never
// more than 1 MiB in all. A file named as SVG is measured from its root element
// as browsers show it: 0 and 0 when it is not well-formed SVG text (as far as
// the 1 MiB reaches), or when that shows it without an area.
ImageSize ReadPictureSize(platform::ReadableFile& file,
                          PictureName name = PictureName::kAny);

}  // namespace tagclip::imaging
