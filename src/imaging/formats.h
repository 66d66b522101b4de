// What the readers of the picture formats share: the size as stored, small
// helpers over bytes, and one reader per format (portable).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "imaging/byte_reader.h"

namespace tagclip::imaging {

inline constexpr Endian kBig = Endian::kBig;
inline constexpr Endian kLittle = Endian::kLittle;
inline constexpr std::uint64_t kNoEnd =
    std::numeric_limits<std::uint64_t>::max();
// Segments, chunks, boxes or blocks looked at in one walk; well-formed
// pictures need a handful.
inline constexpr int kMaxSteps = 1 << 16;

// The size as the file stores it, and whether the picture is shown turned by
// a quarter.
struct StoredSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool quarter_turned = false;
};

// Whether the bytes at `offset` are `magic`.
inline bool MagicAt(ByteReader& r, std::uint64_t offset,
                    std::string_view magic) {
  char bytes[16];
  return magic.size() <= sizeof bytes && r.Read(offset, bytes, magic.size()) &&
         std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

// a + b, or nothing when the sum does not fit.
inline std::optional<std::uint64_t> Add(std::uint64_t a, std::uint64_t b) {
  if (b > kNoEnd - a) return std::nullopt;
  return a + b;
}

inline std::uint16_t Get16(const unsigned char* p, Endian e) {
  return e == kBig ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
inline std::uint32_t Get32(const unsigned char* p, Endian e) {
  std::uint32_t hi = Get16(p, e), lo = Get16(p + 2, e);
  return e == kBig ? hi << 16 | lo : lo << 16 | hi;
}

// Orientations 5 to 8 show the picture turned by 90 or 270 degrees.
inline bool TurnsByAQuarter(std::optional<std::uint16_t> orientation) {
  return orientation && *orientation >= 5 && *orientation <= 8;
}

// One reader per format, called once the signature matched: the size its
// header stores; nothing for a damaged, truncated or implausible header.
std::optional<StoredSize> Jpeg(ByteReader& r);  // jpeg.cpp
std::optional<StoredSize> Tiff(ByteReader& r);  // tiff_structure.cpp
std::optional<StoredSize> Heif(ByteReader& r);  // heif.cpp (AVIF and HEIF)
std::optional<StoredSize> Png(
    ByteReader& r);  // small_formats.cpp, and the four below
std::optional<StoredSize> Gif(ByteReader& r);
std::optional<StoredSize> Bmp(ByteReader& r);
std::optional<StoredSize> WebP(ByteReader& r);
std::optional<StoredSize> Icon(ByteReader& r);  // ICO and CUR
std::optional<StoredSize> Svg(ByteReader& r);   // svg.cpp

}  // namespace tagclip::imaging
