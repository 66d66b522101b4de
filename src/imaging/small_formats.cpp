// The small formats, each a fixed header or a short walk: PNG and APNG, GIF,
// BMP, WebP, ICO and CUR (portable).
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "imaging/formats.h"
#include "imaging/tiff_structure.h"

namespace tagclip::imaging {

// ---------------------------------------------------------------------------
// PNG and APNG: the IHDR chunk, then the chunks before the picture data.
//
// Checked, as browsers refuse the picture otherwise: IHDR's checksum, a size
// of 1 to 1,000,000 each way, a bit depth its colour type allows, the one
// compression and filter method, interlace 0 or 1; before IDAT no second
// IHDR, no critical chunk browsers do not know, one PLTE of 3 to 768 bytes
// whose checksum holds, and at most one fcTL, which (when its checksum holds)
// must be frame 0 and cover the whole picture with known dispose and blend
// operations; and no IEND before IDAT. An eXIf or fcTL whose checksum fails
// is passed over, as browsers do; so is any other ancillary chunk. Left
// out, since they need the picture data: IDAT's content and checksums, later
// frames (fdAT and their fcTL).

namespace {

constexpr std::uint32_t kPngMaxSide = 1'000'000;

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i)
    crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Whether the chunk at `pos` with `length` bytes of data has the checksum
// its type and data give; nothing when it cannot be read.
std::optional<bool> PngChecksumHolds(ByteReader& r, std::uint64_t pos,
                                     std::uint32_t length) {
  std::uint32_t crc = 0;
  unsigned char piece[ByteReader::kWindow];
  std::uint64_t at = pos + 4, end = pos + 8 + std::uint64_t{length};
  while (at < end) {
    std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(end - at, sizeof piece));
    if (!r.Read(at, piece, n)) return std::nullopt;
    crc = Crc32(crc, piece, n);
    at += n;
  }
  auto stored = r.U32(end, kBig);
  if (!stored) return std::nullopt;
  return *stored == crc;
}

bool PngDepthAllowed(unsigned colour_type, unsigned depth) {
  switch (colour_type) {
    case 0:  // grey
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 ||
             depth == 16;
    case 3:  // palette
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:  // RGB
    case 4:  // grey and alpha
    case 6:  // RGB and alpha
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// The first frame of an animation, when its fcTL comes before IDAT: frame 0
// over the whole picture.
bool PngFirstFrameFits(const unsigned char* fc, std::uint32_t width,
                       std::uint32_t height) {
  return Get32(fc, kBig) == 0 && Get32(fc + 4, kBig) == width &&
         Get32(fc + 8, kBig) == height && Get32(fc + 12, kBig) == 0 &&
         Get32(fc + 16, kBig) == 0 && fc[24] <= 2 && fc[25] <= 1;
}

}  // namespace

std::optional<StoredSize> Png(ByteReader& r) {
  unsigned char h[25];  // IHDR: length, type, 13 bytes of data, checksum
  if (!r.Read(8, h, sizeof h) || Get32(h, kBig) != 13 ||
      std::memcmp(h + 4, "IHDR", 4) != 0 ||
      Crc32(0, h + 4, 17) != Get32(h + 21, kBig))
    return std::nullopt;
  std::uint32_t width = Get32(h + 8, kBig), height = Get32(h + 12, kBig);
  if (width == 0 || height == 0 || width > kPngMaxSide ||
      height > kPngMaxSide || !PngDepthAllowed(h[17], h[16]) || h[18] != 0 ||
      h[19] != 0 || h[20] > 1)
    return std::nullopt;
  StoredSize size{width, height, false};
  // Browsers turn a PNG by its first eXIf chunk, and only when that comes
  // before IDAT.
  bool exif_seen = false, palette_seen = false, frame_seen = false;
  std::uint64_t pos = 33;
  for (int step = 0; step < kMaxSteps; ++step) {
    unsigned char head[8];
    if (!r.Read(pos, head, 8)) return std::nullopt;
    std::uint32_t length = Get32(head, kBig);
    std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT") return size;  // whatever its length, as in browsers
    if (length > 0x7FFFFFFFu) return std::nullopt;
    if (type == "IEND" || type == "IHDR") return std::nullopt;
    if (type == "PLTE") {
      if (palette_seen || length < 3 || length > 768 ||
          PngChecksumHolds(r, pos, length) != true)
        return std::nullopt;
      palette_seen = true;
    } else if (type == "fcTL" && PngChecksumHolds(r, pos, length) == true) {
      unsigned char fc[26];
      if (frame_seen || length != 26 || !r.Read(pos + 8, fc, 26) ||
          !PngFirstFrameFits(fc, width, height))
        return std::nullopt;
      frame_seen = true;
    } else if (type == "eXIf" && !exif_seen &&
               PngChecksumHolds(r, pos, length) == true) {
      exif_seen = true;
      std::optional<TiffFacts> exif =
          TiffReader(r, pos + 8, pos + 8 + length, TiffReader::kEntriesCount)
              .Read();
      size.quarter_turned = exif && TurnsByAQuarter(exif->orientation);
    } else if ((head[4] & 0x20) == 0) {
      // A critical chunk (bit 5 of its type's first byte clear, letter or
      // not) that browsers do not know.
      return std::nullopt;
    }
    pos += 12 + std::uint64_t{length};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// GIF: the logical screen, widened to hold the first frame as browsers do;
// without a frame, the screen when the file ends properly.
//
// Checked, as browsers refuse the picture otherwise: the blocks before the
// first frame whole (a loop block's empty first sub-block not ending it), a
// graphic control extension of one 4-byte block, and
// the first frame's descriptor whole. Left out, since they need the
// picture data: the frames' compressed data and every later frame.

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
    // An extension: its label, then sub-blocks up to an empty one. A
    // graphic control extension is one block of 4 bytes, as browsers
    // require.
    auto label = r.U8(pos + 1);
    if (label == 0xF9 && (r.U8(pos + 2) != 4 || r.U8(pos + 7) != 0))
      return std::nullopt;
    pos += 2;
    // In a loop block (application NETSCAPE2.0 or ANIMEXTS1.0), browsers
    // take an empty sub-block right after the name as one sub-block more,
    // not as the block's end.
    if (label == 0xFF && r.U8(pos) == 11 &&
        (MagicAt(r, pos + 1, "NETSCAPE2.0") ||
         MagicAt(r, pos + 1, "ANIMEXTS1.0")) &&
        r.U8(pos + 12) == 0)
      pos += 13;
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
//
// Checked, as browsers refuse the picture otherwise: a header of a known
// size that the file holds (the first 40 bytes of it; a V5 header whole),
// sides of at most 65,535 (a height of 1,000,000 when stored top row
// first), a bit depth the header kind allows, a compression
// that fits the depth (RLE8 at 8 bits, RLE4 at 4, bit fields at 16 or 32,
// RLE24 at 24 in an OS/2 2.x header only; no embedded JPEG or PNG), bit
// field masks that the file holds, each one run of bits within the depth,
// and a file long enough for the palette the depth needs. Left out, since
// they need the picture data: the palette's colours and the pixels.

namespace {

// Browsers' bounds: the width and a bottom-up height, and the height of a
// picture stored top row first.
constexpr std::uint32_t kBmpMaxSide = 65535;
constexpr std::uint32_t kBmpMaxTopDownHeight = 1'000'000;

// Whether `mask` is one run of set bits (or none) within `depth` bits.
bool BmpMaskFits(std::uint32_t mask, unsigned depth) {
  if (depth < 32 && (mask >> depth) != 0) return false;
  while (mask && !(mask & 1)) mask >>= 1;
  return (mask & (mask + 1)) == 0;
}

// Whether the file holds the palette of a picture of `depth` bits at
// `offset`: `colours` entries of `entry` bytes, or (none given, or more than
// the depth can index) one for every value of the depth.
bool BmpPaletteFits(ByteReader& r, std::uint64_t offset, unsigned depth,
                    std::uint32_t colours, unsigned entry) {
  if (depth > 8 || !r.FileSize()) return true;
  std::uint32_t most = 1u << depth;
  if (colours == 0 || colours > most) colours = most;
  return offset + std::uint64_t{colours} * entry <= *r.FileSize();
}

}  // namespace

std::optional<StoredSize> Bmp(ByteReader& r) {
  auto header = r.U32(14, kLittle);
  if (!header) return std::nullopt;
  if (*header == 12) {
    unsigned char c[12];
    if (!r.Read(14, c, 12)) return std::nullopt;
    unsigned w = Get16(c + 4, kLittle), h = Get16(c + 6, kLittle);
    unsigned depth = Get16(c + 10, kLittle);
    if (w == 0 || h == 0 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 24) ||
        !BmpPaletteFits(r, 26, depth, 0, 3))
      return std::nullopt;
    return StoredSize{w, h, false};
  }
  bool windows = *header == 40 || *header == 52 || *header == 56 ||
                 *header == 108 || *header == 124;
  bool os2 = !windows && *header >= 16 && *header <= 64 &&
             (*header % 4 == 0 || *header == 42 || *header == 46);
  if (!windows && !os2) return std::nullopt;
  unsigned char h[124] = {};  // the header from its size on; zero past 16
  std::size_t need =
      *header == 124 ? 124 : std::min<std::uint32_t>(*header, 40);
  if (!r.Read(14, h, need)) return std::nullopt;
  auto width = static_cast<std::int32_t>(Get32(h + 4, kLittle));
  auto height = static_cast<std::int32_t>(Get32(h + 8, kLittle));
  unsigned depth = Get16(h + 14, kLittle);
  std::uint32_t compression = *header >= 20 ? Get32(h + 16, kLittle) : 0;
  if (width <= 0 || height == 0 ||
      height == std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  // A negative height marks a picture stored top row first.
  std::uint64_t rows = height < 0 ? -std::int64_t{height} : height;
  if (static_cast<std::uint32_t>(width) > kBmpMaxSide ||
      rows > (height < 0 ? kBmpMaxTopDownHeight : kBmpMaxSide))
    return std::nullopt;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 &&
      depth != 24 && depth != 32)
    return std::nullopt;
  bool fields = compression == 3 || compression == 6;
  bool fits = compression == 0 || (compression == 1 && depth == 8) ||
              (compression == 2 && depth == 4) ||
              (fields && (depth == 16 || depth == 32)) ||
              (compression == 4 && os2 && depth == 24);
  if (!fits) return std::nullopt;
  if (fields) {
    // The masks of red, green and blue: in the header from V2 on, else
    // right after it.
    unsigned char m[12];
    if (!r.Read(*header >= 52 ? 54 : 14 + std::uint64_t{*header}, m, 12))
      return std::nullopt;
    for (int i = 0; i < 3; ++i)
      if (!BmpMaskFits(Get32(m + 4 * i, kLittle), depth)) return std::nullopt;
  }
  std::uint32_t colours = *header >= 36 ? Get32(h + 32, kLittle) : 0;
  std::uint64_t palette =
      14 + std::uint64_t{*header} + (fields && *header < 52 ? 12 : 0);
  if (!BmpPaletteFits(r, palette, depth, colours, 4)) return std::nullopt;
  return StoredSize{static_cast<std::uint64_t>(width), rows, false};
}

// ---------------------------------------------------------------------------
// WebP: the first chunk, lossy (VP8), lossless (VP8L) or extended (VP8X).
// Browsers do not turn a WebP by its EXIF.
//
// Checked, as browsers refuse the picture otherwise: a RIFF size that holds
// every chunk up to the picture's first frame; a lossy key frame of a known
// version that is shown and whose first partition fits its chunk, or a
// lossless header of version 0; an extended header of 10 bytes without its
// reserved flags, then, after the chunks before the picture, either a still
// picture of exactly the canvas's size (with the animation flag clear) or an
// animation (flag set) whose ANIM chunk comes before the first frame and
// whose first frame (its coded picture at its offset) lies within the
// canvas. Left out, since they need the
// chunks after the first frame's data: later frames beyond the canvas, and
// frames after a still picture.

namespace {

// The size a VP8 or VP8L chunk's data at `pos` (`length` bytes) gives.
std::optional<StoredSize> WebPFrame(ByteReader& r, std::string_view type,
                                    std::uint64_t pos, std::uint32_t length) {
  unsigned char d[10];
  if (type == "VP8 ") {
    // A key frame: its tag (shown, version 0 to 3, the first partition's
    // length), then the start code 9D 01 2A, then the sizes with two
    // scaling bits above each.
    if (length < 10 || !r.Read(pos, d, 10)) return std::nullopt;
    std::uint32_t tag = d[0] | d[1] << 8 | d[2] << 16;
    if ((tag & 1) != 0 || ((tag >> 1) & 7) > 3 || ((tag >> 4) & 1) == 0 ||
        (tag >> 5) >= length || d[3] != 0x9D || d[4] != 0x01 || d[5] != 0x2A)
      return std::nullopt;
    return StoredSize{Get16(d + 6, kLittle) & 0x3FFFu,
                      Get16(d + 8, kLittle) & 0x3FFFu, false};
  }
  if (type == "VP8L") {
    if (length < 5 || !r.Read(pos, d, 5)) return std::nullopt;
    std::uint32_t bits = Get32(d + 1, kLittle);
    if (d[0] != 0x2F || (bits >> 29) != 0) return std::nullopt;
    return StoredSize{(bits & 0x3FFF) + 1u, ((bits >> 14) & 0x3FFF) + 1u,
                      false};
  }
  return std::nullopt;
}

}  // namespace

std::optional<StoredSize> WebP(ByteReader& r) {
  auto riff = r.U32(4, kLittle);
  if (!riff || *riff < 12) return std::nullopt;
  // Whether the RIFF size holds the bytes up to `end`.
  auto held = [&](std::uint64_t end) {
    return end <= 8 + std::uint64_t{*riff};
  };
  unsigned char head[8];
  if (!r.Read(12, head, 8)) return std::nullopt;
  std::string_view type(reinterpret_cast<const char*>(head), 4);
  std::uint32_t length = Get32(head + 4, kLittle);
  if (type != "VP8X")
    return held(20 + std::uint64_t{length}) ? WebPFrame(r, type, 20, length)
                                            : std::nullopt;
  unsigned char x[10];
  if (length != 10 || !held(30) || !r.Read(20, x, 10) || (x[0] & 0xC1) != 0)
    return std::nullopt;
  bool animated = x[0] & 0x02;
  StoredSize canvas{(x[4] | x[5] << 8 | x[6] << 16) + 1u,
                    (x[7] | x[8] << 8 | x[9] << 16) + 1u, false};
  bool anim_seen = false;
  std::uint64_t pos = 30;
  for (int step = 0; step < kMaxSteps; ++step) {
    if (!r.Read(pos, head, 8)) return std::nullopt;
    type = std::string_view(reinterpret_cast<const char*>(head), 4);
    length = Get32(head + 4, kLittle);
    std::uint64_t data = pos + 8, end = data + length;
    if (type == "VP8 " || type == "VP8L") {
      if (animated || !held(end)) return std::nullopt;
      // A file that ends before the frame's own header is shown at the
      // canvas's size; a header that is there must match it.
      std::uint64_t frame_header = type == "VP8L" ? 5 : 10;
      if (r.FileSize() && *r.FileSize() < data + frame_header) return canvas;
      std::optional<StoredSize> frame = WebPFrame(r, type, data, length);
      if (!frame || frame->width != canvas.width ||
          frame->height != canvas.height)
        return std::nullopt;
      return canvas;
    }
    if (type == "ANMF") {
      if (!animated || !anim_seen || !held(end)) return std::nullopt;
      // Browsers show an animation once its first frame is there whole.
      if (r.FileSize() && *r.FileSize() < end) return std::nullopt;
      unsigned char f[6];
      if (length < 16) return canvas;
      if (!r.Read(data, f, 6)) return std::nullopt;
      // The frame's offset (in pairs of pixels); its size is the coded
      // picture's, after an alpha chunk, as browsers take it.
      std::uint64_t left = 2 * std::uint64_t(f[0] | f[1] << 8 | f[2] << 16);
      std::uint64_t top = 2 * std::uint64_t(f[3] | f[4] << 8 | f[5] << 16);
      std::uint64_t inner = data + 16;
      unsigned char sub[8];
      if (r.Read(inner, sub, 8) && std::memcmp(sub, "ALPH", 4) == 0) {
        std::uint32_t n = Get32(sub + 4, kLittle);
        inner += 8 + std::uint64_t{n} + (n & 1);
      }
      if (inner + 8 <= end && r.Read(inner, sub, 8)) {
        std::string_view coded(reinterpret_cast<const char*>(sub), 4);
        std::optional<StoredSize> frame =
            WebPFrame(r, coded, inner + 8, Get32(sub + 4, kLittle));
        if (frame && (left + frame->width > canvas.width ||
                      top + frame->height > canvas.height))
          return std::nullopt;
      }
      return canvas;
    }
    if (type == "ANIM") anim_seen = true;
    pos = end + (length & 1);
    if (!held(pos)) return std::nullopt;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// ICO and CUR: the largest picture of the directory, as browsers pick it.
//
// Checked, as browsers refuse the file otherwise: a whole directory whose
// pictures all start after it. Left out, since they need the pictures
// themselves: whether each one's own header agrees with its entry.

std::optional<StoredSize> Icon(ByteReader& r) {
  auto type = r.U16(2, kLittle), count = r.U16(4, kLittle);
  if (!type || !count || *count == 0) return std::nullopt;
  std::optional<StoredSize> best;
  std::uint64_t best_area = 0;
  unsigned best_bits = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    unsigned char e[16];
    if (!r.Read(6 + 16 * std::uint64_t{i}, e, 16)) return std::nullopt;
    // Browsers refuse a directory with a picture that starts inside it.
    if (Get32(e + 12, kLittle) < 6 + 16 * std::uint64_t{*count})
      return std::nullopt;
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
