// The small formats, each a fixed header or a short walk: PNG and APNG, GIF,
// BMP, WebP, ICO and CUR (portable).
#include <algorithm>
#include <limits>

#include "imaging/formats.h"
#include "imaging/tiff_structure.h"

namespace tagclip::imaging {

// ---------------------------------------------------------------------------
// PNG and APNG: the IHDR chunk, and an eXIf chunk before the picture data.

std::optional<StoredSize> Png(ByteReader& r) {
  if (r.U32(8, kBig) != 13u || !MagicAt(r, 12, "IHDR")) return std::nullopt;
  auto width = r.U32(16, kBig), height = r.U32(20, kBig);
  if (!width || !height) return std::nullopt;
  StoredSize size{*width, *height, false};
  // Browsers turn a PNG by its first eXIf chunk, and only when that comes
  // before IDAT.
  bool exif_seen = false;
  std::uint64_t pos = 33;
  for (int step = 0; step < kMaxSteps; ++step) {
    unsigned char head[8];
    if (!r.Read(pos, head, 8)) return std::nullopt;
    std::uint32_t length = Get32(head, kBig);
    if (length > 0x7FFFFFFFu) return std::nullopt;
    std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT" || type == "IEND") return size;
    if (type == "eXIf" && !exif_seen) {
      exif_seen = true;
      std::optional<TiffFacts> exif =
          TiffReader(r, pos + 8, pos + 8 + length).Read();
      size.quarter_turned = exif && TurnsByAQuarter(exif->orientation);
    }
    pos += 12 + std::uint64_t{length};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// GIF: the logical screen, widened to hold the first frame as browsers do;
// without a frame, the screen when the file ends properly.

std::optional<StoredSize> Gif(ByteReader& r) {
  auto screen_w = r.U16(6, kLittle), screen_h = r.U16(8, kLittle);
  auto flags = r.U8(10);
  if (!screen_w || !screen_h || !flags) return std::nullopt;
  std::uint64_t pos = 13;
  if (*flags & 0x80) pos += 3u << ((*flags & 7) + 1);  // global colour table
  for (int step = 0; step < kMaxSteps; ++step) {
    auto block = r.U8(pos);
    if (block == 0x2C) {  // the first image descriptor
      unsigned char d[8];
      if (!r.Read(pos + 1, d, 8)) return std::nullopt;
      std::uint64_t right =
          std::uint64_t{Get16(d, kLittle)} + Get16(d + 4, kLittle);
      std::uint64_t bottom =
          std::uint64_t{Get16(d + 2, kLittle)} + Get16(d + 6, kLittle);
      return StoredSize{std::max<std::uint64_t>(*screen_w, right),
                        std::max<std::uint64_t>(*screen_h, bottom), false};
    }
    if (!block) return std::nullopt;  // cut short: not shown
    // The trailer, or a block browsers take as the end: the screen alone.
    if (*block != 0x21) return StoredSize{*screen_w, *screen_h, false};
    // An extension: its label, then sub-blocks up to an empty one.
    pos += 2;
    for (;; ++step) {
      auto n = r.U8(pos);
      if (!n || step >= kMaxSteps) return std::nullopt;
      pos += 1 + std::uint64_t{*n};
      if (*n == 0) break;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// BMP: the core (OS/2 1.x), OS/2 2.x, info, V4 and V5 headers.

std::optional<StoredSize> Bmp(ByteReader& r) {
  auto header = r.U32(14, kLittle);
  if (!header) return std::nullopt;
  if (*header == 12) {
    auto w = r.U16(18, kLittle), h = r.U16(20, kLittle);
    if (!w || !h) return std::nullopt;
    return StoredSize{*w, *h, false};
  }
  bool known = *header == 40 || *header == 52 || *header == 56 ||
               *header == 108 || *header == 124 ||
               (*header >= 16 && *header <= 64 &&
                (*header % 4 == 0 || *header == 42 || *header == 46));
  if (!known) return std::nullopt;
  auto w = r.U32(18, kLittle), h = r.U32(22, kLittle);
  if (!w || !h) return std::nullopt;
  auto width = static_cast<std::int32_t>(*w);
  auto height = static_cast<std::int32_t>(*h);
  if (width <= 0 || height == std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  // A negative height marks a picture stored top row first.
  return StoredSize{static_cast<std::uint64_t>(width),
                    static_cast<std::uint64_t>(height < 0 ? -height : height),
                    false};
}

// ---------------------------------------------------------------------------
// WebP: the first chunk, lossy (VP8), lossless (VP8L) or extended (VP8X).
// Browsers do not turn a WebP by its EXIF.

std::optional<StoredSize> WebP(ByteReader& r) {
  unsigned char c[18] = {};  // the first chunk's type and length, its start
  std::size_t got = r.ReadUpTo(12, c, sizeof c);
  if (got < 8) return std::nullopt;
  std::string_view type(reinterpret_cast<const char*>(c), 4);
  std::uint32_t length = Get32(c + 4, kLittle);
  const unsigned char* d = c + 8;
  std::size_t have = got - 8;
  if ((type == "VP8L" && have < 5) || (type != "VP8L" && have < 10))
    return std::nullopt;
  if (type == "VP8 ") {
    // A key frame: its tag, then the start code 9D 01 2A, then the sizes
    // with two scaling bits above each.
    if (length < 10 || (d[0] & 1) != 0 || d[3] != 0x9D || d[4] != 0x01 ||
        d[5] != 0x2A)
      return std::nullopt;
    return StoredSize{Get16(d + 6, kLittle) & 0x3FFFu,
                      Get16(d + 8, kLittle) & 0x3FFFu, false};
  }
  if (type == "VP8L") {
    std::uint32_t bits = Get32(d + 1, kLittle);
    if (length < 5 || d[0] != 0x2F || (bits >> 29) != 0) return std::nullopt;
    return StoredSize{(bits & 0x3FFF) + 1u, ((bits >> 14) & 0x3FFF) + 1u,
                      false};
  }
  if (type == "VP8X") {
    if (length < 10) return std::nullopt;
    std::uint32_t w = d[4] | d[5] << 8 | d[6] << 16;
    std::uint32_t h = d[7] | d[8] << 8 | d[9] << 16;
    return StoredSize{w + 1u, h + 1u, false};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// ICO and CUR: the largest picture of the directory, as browsers pick it.

std::optional<StoredSize> Icon(ByteReader& r) {
  auto type = r.U16(2, kLittle), count = r.U16(4, kLittle);
  if (!type || !count || *count == 0) return std::nullopt;
  std::optional<StoredSize> best;
  std::uint64_t best_area = 0;
  unsigned best_bits = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    unsigned char e[16];
    if (!r.Read(6 + 16 * std::uint64_t{i}, e, 16)) return std::nullopt;
    std::uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // Of two pictures of the same area the deeper one wins. A cursor keeps
    // its hot spot where an icon gives its colour depth; without a depth,
    // browsers take the bits that the colour count needs (no count: 256).
    unsigned bits = *type == 1 ? Get16(e + 6, kLittle) : 0;
    if (bits == 0)
      for (unsigned colours = (e[2] ? e[2] : 256) - 1; colours; colours >>= 1)
        ++bits;
    if (!best || w * h > best_area ||
        (w * h == best_area && bits > best_bits)) {
      best = StoredSize{w, h, false};
      best_area = w * h;
      best_bits = bits;
    }
  }
  return best;
}

}  // namespace tagclip::imaging
