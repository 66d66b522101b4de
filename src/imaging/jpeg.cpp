// JPEG: the markers from the start of the file to the first scan, the frame's
// size corrected by the first EXIF segment (portable).
#include <cmath>

#include "imaging/formats.h"
#include "imaging/tiff_structure.h"

namespace tagclip::imaging {
namespace {

bool IsFrameMarker(std::uint8_t m) {
  // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC); DHP (DE) gives the
  // size of a hierarchical picture before its frames.
  return (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) ||
         m == 0xDE;
}

// Browsers show a JPEG whose EXIF gives a resolution in dots per inch, and
// pixel dimensions that match the stored size at that resolution against 72,
// at those pixel dimensions.
StoredSize CorrectForDensity(StoredSize s, const TiffFacts& f) {
  if (f.resolution_unit != 2 || !f.x_resolution || !f.y_resolution ||
      !f.pixel_x || !f.pixel_y || *f.x_resolution <= 0 ||
      *f.y_resolution <= 0 || *f.pixel_x == 0 || *f.pixel_y == 0)
    return s;
  float w = static_cast<float>(s.width * 72) / *f.x_resolution;
  float h = static_cast<float>(s.height * 72) / *f.y_resolution;
  if (std::round(w) == static_cast<float>(*f.pixel_x) &&
      std::round(h) == static_cast<float>(*f.pixel_y)) {
    s.width = *f.pixel_x;
    s.height = *f.pixel_y;
  }
  return s;
}

}  // namespace

std::optional<StoredSize> Jpeg(ByteReader& r) {
  std::uint64_t pos = 2;
  std::optional<StoredSize> size;
  std::optional<TiffFacts> exif;
  bool exif_seen = false;
  bool scan = false;
  for (int step = 0; step < kMaxSteps && !scan; ++step) {
    // Stray bytes before a marker and fill bytes (0xFF) are passed over, as
    // decoders do; so is 0xFF 0x00.
    auto b = r.U8(pos);
    while (b && *b != 0xFF) b = r.U8(++pos);
    while (b && *b == 0xFF) b = r.U8(++pos);
    if (!b) return std::nullopt;
    std::uint8_t marker = *b;
    ++pos;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
      continue;  // no length follows
    if (marker == 0xD8 || marker == 0xD9) return std::nullopt;
    if (marker == 0xDA) {  // the first scan: the header is over
      scan = true;
      break;
    }
    auto length = r.U16(pos, kBig);
    if (!length || *length < 2) return std::nullopt;
    if (IsFrameMarker(marker) && !size) {
      unsigned char f[5];
      if (*length < 8 || !r.Read(pos + 3, f, 4)) return std::nullopt;
      size = StoredSize{Get16(f + 2, kBig), Get16(f, kBig), false};
    } else if (marker == 0xE1 && !exif_seen && *length >= 8 &&
               MagicAt(r, pos + 2, std::string_view("Exif\0", 5))) {
      // Only the first EXIF segment counts; its sixth byte is not looked at.
      exif_seen = true;
      exif = TiffReader(r, pos + 8, pos + *length).Read();
    }
    pos += *length;
  }
  if (!scan || !size) return std::nullopt;
  if (exif) {
    size = CorrectForDensity(*size, *exif);
    size->quarter_turned = TurnsByAQuarter(exif->orientation);
  }
  return size;
}

}  // namespace tagclip::imaging
