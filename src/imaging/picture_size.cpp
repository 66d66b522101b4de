// A picture's width and height in pixels as a browser shows it: the format
// known by its signature, then read by its own reader (portable).
#include "imaging/picture_size.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "imaging/byte_reader.h"
#include "imaging/formats.h"

namespace tagclip::imaging {
namespace {

using namespace std::string_view_literals;

// A format's signature: bytes at an offset of the file, and more bytes
// further on for formats that share their first ones (RIFF).
struct Signature {
  std::string_view magic;
  std::size_t at;
  std::string_view more;
  std::size_t more_at;
  std::optional<StoredSize> (*read)(ByteReader&);
  // Whether browsers decode the format with their common bound on a
  // picture's area (AVIF has a bound of its own; TIFF and HEIF they do not
  // show).
  bool area_bound;
};

// Browsers decode no picture of 2^29 pixels or more: four bytes each must
// stay within a signed 32-bit count.
constexpr std::uint64_t kMaxDecodedArea = (std::uint64_t{1} << 29) - 1;

constexpr Signature kSignatures[] = {
    {"\xFF\xD8\xFF"sv, 0, {}, 0, Jpeg, true},
    {"\x89PNG\r\n\x1A\n"sv, 0, {}, 0, Png, true},
    {"GIF87a"sv, 0, {}, 0, Gif, true},
    {"GIF89a"sv, 0, {}, 0, Gif, true},
    {"BM"sv, 0, {}, 0, Bmp, true},
    {"RIFF"sv, 0, "WEBP"sv, 8, WebP, true},
    {"ftyp"sv, 4, {}, 0, Heif, false},
    {"II*\0"sv, 0, {}, 0, Tiff, false},
    {"MM\0*"sv, 0, {}, 0, Tiff, false},
    {"II+\0"sv, 0, {}, 0, Tiff, false},  // BigTIFF
    {"MM\0+"sv, 0, {}, 0, Tiff, false},
    {"\0\0\1\0"sv, 0, {}, 0, Icon, true},
    {"\0\0\2\0"sv, 0, {}, 0, Icon, true},
};

std::optional<StoredSize> ReadBySignature(ByteReader& r) {
  unsigned char head[12] = {};
  std::size_t n = r.ReadUpTo(0, head, sizeof head);
  auto starts = [&](std::string_view magic, std::size_t at) {
    if (magic.empty()) return true;
    return n >= at + magic.size() &&
           std::memcmp(head + at, magic.data(), magic.size()) == 0;
  };
  for (const Signature& s : kSignatures) {
    if (!starts(s.magic, s.at) || !starts(s.more, s.more_at)) continue;
    std::optional<StoredSize> size = s.read(r);
    if (size && s.area_bound && size->width * size->height > kMaxDecodedArea)
      return std::nullopt;
    return size;
  }
  return std::nullopt;
}

}  // namespace

PictureName PictureNameOf(std::string_view path) {
  constexpr std::string_view kSvg = ".svg";
  if (path.size() < kSvg.size()) return PictureName::kAny;
  std::string_view end = path.substr(path.size() - kSvg.size());
  for (std::size_t i = 0; i < kSvg.size(); ++i) {
    char c = end[i] >= 'A' && end[i] <= 'Z' ? end[i] | 0x20 : end[i];
    if (c != kSvg[i]) return PictureName::kAny;
  }
  return PictureName::kSvg;
}

ImageSize ReadPictureSize(platform::ReadableFile& file, PictureName name) {
  ByteReader reader(file);
  std::optional<StoredSize> stored =
      name == PictureName::kSvg ? Svg(reader) : ReadBySignature(reader);
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (!stored || stored->width == 0 || stored->height == 0 ||
      stored->width > kMax || stored->height > kMax)
    return {};
  ImageSize size{static_cast<std::int32_t>(stored->width),
                 static_cast<std::int32_t>(stored->height)};
  if (stored->quarter_turned) std::swap(size.width, size.height);
  return size;
}

}  // namespace tagclip::imaging
