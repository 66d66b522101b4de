// JPEG: the markers from the start of the file to the first scan, the frame's
// size corrected by the first EXIF segment (portable).
//
// Checked, as browsers refuse the picture otherwise: the frame kinds they
// decode (baseline, extended, progressive and their arithmetic-coded forms) and
// no other frame, hierarchical or reserved marker before the first scan; one
// frame header only, sides of at most 65,500, 8-bit samples, 1, 3 or 4
// components with distinct identifiers and sampling factors of 1 to 4, its
// length what its components need; quantisation, Huffman and arithmetic
// conditioning segments made of whole tables for known destinations; the first
// scan's header naming 1 to 4 of the frame's components, in the frame's order,
// its length what they need. Left out: whether the Huffman codes are well
// formed and the tables the scan uses are there (decoders find it when they
// start on the picture data), and everything after the first scan's header,
// which needs the picture data.
#include <cmath>

#include "imaging/formats.h"
#include "imaging/tiff_structure.h"

namespace tagclip::imaging {
namespace {

bool IsFrameMarker(std::uint8_t m) {
  // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC); DHP (DE) and EXP
  // (DF) belong to hierarchical pictures.
  return (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) ||
         m == 0xDE || m == 0xDF;
}

// The frame kinds browsers decode: baseline, extended and progressive, each
// Huffman or arithmetic coded (SOF0, SOF1, SOF2, SOF9, SOF10).
bool IsShownFrame(std::uint8_t m) {
  return m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA;
}

// Markers whose segment browsers pass over by its length; any other marker
// before the first scan (JPG, JPG0 to JPG13, the reserved ones) is refused.
bool IsTableOrMisc(std::uint8_t m) {
  return m == 0xC4 || m == 0xCC || (m >= 0xDB && m <= 0xDD) ||
         (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

// An application segment or comment whose length is below 2 ends at its
// length, as decoders take it.
bool IsApplicationOrComment(std::uint8_t m) {
  return (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

struct Frame {
  StoredSize size;
  std::uint8_t components = 0;
  std::uint8_t ids[4] = {};
};

// The frame header's fields, its `length` bytes at `pos`.
std::optional<Frame> ReadFrame(ByteReader& r, std::uint64_t pos,
                               std::uint16_t length) {
  unsigned char f[8 + 3 * 4];
  if (length < 8 || !r.Read(pos + 2, f, 6)) return std::nullopt;
  unsigned n = f[5];
  if (f[0] != 8 || (n != 1 && n != 3 && n != 4) || length != 8 + 3 * n ||
      !r.Read(pos + 8, f + 6, 3 * n))
    return std::nullopt;
  Frame frame{{Get16(f + 3, kBig), Get16(f + 1, kBig), false},
              static_cast<std::uint8_t>(n)};
  // Decoders take no side beyond 65,500.
  constexpr std::uint64_t kMaxSide = 65500;
  if (frame.size.width > kMaxSide || frame.size.height > kMaxSide)
    return std::nullopt;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned char* c = f + 6 + 3 * i;
    unsigned h = c[1] >> 4, v = c[1] & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
    for (unsigned j = 0; j < i; ++j)
      if (frame.ids[j] == c[0]) return std::nullopt;
    frame.ids[i] = c[0];
  }
  return frame;
}

// Whether a quantisation (DQT), Huffman (DHT) or arithmetic conditioning
// (DAC) segment, `length` bytes at `pos`, is made of whole tables with known
// destinations and values, as decoders read them.
bool TablesFit(ByteReader& r, std::uint8_t marker, std::uint64_t pos,
               std::uint16_t length) {
  std::uint64_t at = pos + 2, end = pos + length;
  for (int step = 0; at < end && step < kMaxSteps; ++step) {
    auto which = r.U8(at);
    if (!which) return false;
    if (marker == 0xCC) {  // class and destination, then the conditioning
      auto value = r.U8(at + 1);
      if (!value || end - at < 2 || *which >= 32) return false;
      // A DC conditioning's lower bound may not exceed its upper one; any
      // AC value passes, as in browsers.
      if (*which < 16 && (*value & 15) > (*value >> 4)) return false;
      at += 2;
      continue;
    }
    if (marker == 0xDB) {  // precision (8 or 16 bits) and destination 0 to 3
      if ((*which >> 4) > 1 || (*which & 15) > 3) return false;
      at += 1 + ((*which >> 4) ? 128 : 64);
      continue;
    }
    // Class (DC or AC) and destination 0 to 3, 16 code counts, the values.
    if ((*which & 0xEC) != 0 || end - at < 17) return false;
    unsigned char counts[16];
    if (!r.Read(at + 1, counts, 16)) return false;
    unsigned values = 0;
    for (unsigned char c : counts) values += c;
    if (values > 256) return false;
    at += 17 + values;
  }
  return at == end;
}

// Whether the first scan's header, `length` bytes at `pos`, names 1 to 4 of
// the frame's components in the frame's order.
bool ScanFits(ByteReader& r, std::uint64_t pos, std::uint16_t length,
              const Frame& frame) {
  unsigned char s[1 + 2 * 4];
  if (length < 3 || !r.Read(pos + 2, s, 1)) return false;
  unsigned n = s[0];
  // The whole header is there: its last byte too.
  if (n < 1 || n > 4 || length != 6 + 2 * n || !r.Read(pos + 3, s + 1, 2 * n) ||
      !r.U8(pos + length - 1))
    return false;
  unsigned next = 0;  // the frame's components not yet passed
  for (unsigned i = 0; i < n; ++i) {
    while (next < frame.components && frame.ids[next] != s[1 + 2 * i]) ++next;
    if (next == frame.components) return false;
    ++next;
  }
  return true;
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
  std::optional<Frame> frame;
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
    if (!IsFrameMarker(marker) && !IsTableOrMisc(marker) && marker != 0xDA)
      return std::nullopt;  // SOI, EOI, JPG and reserved markers
    auto length = r.U16(pos, kBig);
    if (!length) return std::nullopt;
    if (*length < 2) {
      if (!IsApplicationOrComment(marker)) return std::nullopt;
      pos += 2;
      continue;
    }
    if (marker == 0xDA) {  // the first scan: the header is over
      if (!frame || !ScanFits(r, pos, *length, *frame)) return std::nullopt;
      scan = true;
      break;
    }
    if ((marker == 0xDB || marker == 0xC4 || marker == 0xCC) &&
        !TablesFit(r, marker, pos, *length))
      return std::nullopt;
    if (IsFrameMarker(marker)) {
      if (frame || !IsShownFrame(marker)) return std::nullopt;
      frame = ReadFrame(r, pos, *length);
      if (!frame) return std::nullopt;
    } else if (marker == 0xE1 && !exif_seen && *length >= 8 &&
               MagicAt(r, pos + 2, std::string_view("Exif\0", 5))) {
      // Only the first EXIF segment counts; its sixth byte is not looked at.
      exif_seen = true;
      exif = TiffReader(r, pos + 8, pos + *length, TiffReader::kEntriesCount)
                 .Read();
    }
    pos += *length;
  }
  if (!scan || !frame) return std::nullopt;
  StoredSize size = frame->size;
  if (exif) {
    size = CorrectForDensity(size, *exif);
    size.quarter_turned = TurnsByAQuarter(exif->orientation);
  }
  return size;
}

}  // namespace tagclip::imaging
