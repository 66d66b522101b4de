// A picture's width and height in pixels as a browser shows it, read from the
// picture's own header (portable).
#include "imaging/picture_size.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "imaging/byte_reader.h"

namespace tagclip::imaging {
namespace {

constexpr Endian kBig = Endian::kBig;
constexpr Endian kLittle = Endian::kLittle;
constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
// Segments, chunks, boxes or blocks looked at in one walk; well-formed
// pictures need a handful.
constexpr int kMaxSteps = 1 << 16;

// The size as stored, and whether the picture is shown turned by a quarter.
struct Stored {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool quarter_turned = false;
};
using Found = std::optional<Stored>;

bool Has(ByteReader& r, std::uint64_t offset, std::string_view magic) {
  char bytes[16];
  return magic.size() <= sizeof bytes && r.Read(offset, bytes, magic.size()) &&
         std::memcmp(bytes, magic.data(), magic.size()) == 0;
}

// a + b, or nothing when the sum does not fit.
std::optional<std::uint64_t> Add(std::uint64_t a, std::uint64_t b) {
  if (b > kNoEnd - a) return std::nullopt;
  return a + b;
}

std::uint16_t Get16(const unsigned char* p, Endian e) {
  return e == kBig ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}
std::uint32_t Get32(const unsigned char* p, Endian e) {
  std::uint32_t hi = Get16(p, e), lo = Get16(p + 2, e);
  return e == kBig ? hi << 16 | lo : lo << 16 | hi;
}

// Orientations 5 to 8 show the picture turned by 90 or 270 degrees.
bool TurnsByAQuarter(std::optional<std::uint16_t> orientation) {
  return orientation && *orientation >= 5 && *orientation <= 8;
}

// ---------------------------------------------------------------------------
// EXIF and TIFF: a TIFF header and its image file directories, at `base`,
// its bytes ending at `limit`.

// What browsers take from EXIF, and the size of a TIFF picture.
struct TiffFacts {
  std::optional<std::uint16_t> orientation;
  std::optional<std::uint16_t> resolution_unit;
  std::optional<float> x_resolution;
  std::optional<float> y_resolution;
  std::optional<std::uint32_t> pixel_x;
  std::optional<std::uint32_t> pixel_y;
  std::optional<std::uint32_t> image_width;
  std::optional<std::uint32_t> image_height;
};

class TiffReader {
 public:
  TiffReader(ByteReader& r, std::uint64_t base, std::uint64_t limit)
      : r_(r), base_(base), limit_(limit) {}

  // The facts of the first directory, and of the EXIF directory it points
  // to; nothing without a valid header.
  std::optional<TiffFacts> Read() {
    unsigned char head[8];
    if (!Within(0, 8) || !r_.Read(base_, head, 8)) return std::nullopt;
    if (head[0] == 'I' && head[1] == 'I') {
      endian_ = kLittle;
    } else if (head[0] == 'M' && head[1] == 'M') {
      endian_ = kBig;
    } else {
      return std::nullopt;
    }
    if (Get16(head + 2, endian_) != 42) return std::nullopt;
    TiffFacts facts;
    if (!ReadDirectory(Get32(head + 4, endian_), true, facts))
      return std::nullopt;
    return facts;
  }

 private:
  enum Type : std::uint16_t {
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSignedRational = 10
  };
  struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    const unsigned char* value;  // the entry's last four bytes
  };

  bool Within(std::uint64_t offset, std::uint64_t n) const {
    std::optional<std::uint64_t> start = Add(base_, offset);
    std::optional<std::uint64_t> end = start ? Add(*start, n) : std::nullopt;
    return end && *end <= limit_;
  }

  // The directory's entries in order, the EXIF directory's read in place of
  // its pointer, as browsers read them. False when the directory's entry
  // count cannot be read.
  bool ReadDirectory(std::uint32_t offset, bool first, TiffFacts& facts) {
    if (offset < 8 || !Within(offset, 2)) return false;
    auto count = r_.U16(base_ + offset, endian_);
    if (!count) return false;
    for (std::uint32_t i = 0; i < *count; ++i) {
      std::uint64_t at = std::uint64_t{offset} + 2 + 12 * std::uint64_t{i};
      unsigned char bytes[12];
      // A directory cut short is damaged; what was read of an EXIF one
      // still counts, as in browsers.
      if (!Within(at, 12) || !r_.Read(base_ + at, bytes, 12)) return false;
      Entry e{Get16(bytes, endian_), Get16(bytes + 2, endian_),
              Get32(bytes + 4, endian_), bytes + 8};
      switch (e.tag) {
        case 0x0100:
          if (auto v = ShortOrLong(e)) facts.image_width = *v;
          break;
        case 0x0101:
          if (auto v = ShortOrLong(e)) facts.image_height = *v;
          break;
        case 0x0112:  // the first orientation from 1 to 8 counts
          if (auto v = Short(e); v && !facts.orientation && *v >= 1 && *v <= 8)
            facts.orientation = *v;
          break;
        case 0x011A:
          if (auto v = Rational(e)) facts.x_resolution = *v;
          break;
        case 0x011B:
          if (auto v = Rational(e)) facts.y_resolution = *v;
          break;
        case 0x0128:
          if (auto v = Short(e)) facts.resolution_unit = *v;
          break;
        case 0x8769:  // the EXIF directory, followed from the first only
          if (first && e.type == kLong && e.count == 1)
            ReadDirectory(Get32(e.value, endian_), false, facts);
          break;
        case 0xA002:
          if (auto v = ShortOrLong(e)) facts.pixel_x = *v;
          break;
        case 0xA003:
          if (auto v = ShortOrLong(e)) facts.pixel_y = *v;
          break;
        default:
          break;
      }
    }
    return true;
  }

  std::optional<std::uint16_t> Short(const Entry& e) const {
    if (e.type != kShort || e.count != 1) return std::nullopt;
    return Get16(e.value, endian_);
  }
  std::optional<std::uint32_t> ShortOrLong(const Entry& e) const {
    if (e.count != 1) return std::nullopt;
    if (e.type == kShort) return Get16(e.value, endian_);
    if (e.type == kLong) return Get32(e.value, endian_);
    return std::nullopt;
  }
  std::optional<float> Rational(const Entry& e) {
    if ((e.type != kRational && e.type != kSignedRational) || e.count != 1)
      return std::nullopt;
    std::uint32_t at = Get32(e.value, endian_);
    unsigned char bytes[8];
    if (!Within(at, 8) || !r_.Read(base_ + at, bytes, 8)) return std::nullopt;
    std::uint32_t num = Get32(bytes, endian_), den = Get32(bytes + 4, endian_);
    if (den == 0) return std::nullopt;
    if (e.type == kSignedRational)
      return static_cast<float>(static_cast<std::int32_t>(num)) /
             static_cast<float>(static_cast<std::int32_t>(den));
    return static_cast<float>(num) / static_cast<float>(den);
  }

  ByteReader& r_;
  std::uint64_t base_;
  std::uint64_t limit_;
  Endian endian_ = kBig;
};

// Browsers show a JPEG whose EXIF gives a resolution in dots per inch, and
// pixel dimensions that match the stored size at that resolution against 72,
// at those pixel dimensions.
Stored CorrectForDensity(Stored s, const TiffFacts& f) {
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

Found Tiff(ByteReader& r) {
  std::optional<TiffFacts> f = TiffReader(r, 0, kNoEnd).Read();
  if (!f || !f->image_width || !f->image_height) return std::nullopt;
  return Stored{*f->image_width, *f->image_height,
                TurnsByAQuarter(f->orientation)};
}

// ---------------------------------------------------------------------------
// JPEG: markers from the start of the file to the first scan.

bool IsFrameMarker(std::uint8_t m) {
  // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC); DHP (DE) gives the
  // size of a hierarchical picture before its frames.
  return (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) ||
         m == 0xDE;
}

Found Jpeg(ByteReader& r) {
  std::uint64_t pos = 2;
  Found size;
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
      size = Stored{Get16(f + 2, kBig), Get16(f, kBig), false};
    } else if (marker == 0xE1 && !exif_seen && *length >= 8 &&
               Has(r, pos + 2, std::string_view("Exif\0", 5))) {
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

// ---------------------------------------------------------------------------
// PNG and APNG: the IHDR chunk, and an eXIf chunk before the picture data.

Found Png(ByteReader& r) {
  if (r.U32(8, kBig) != 13u || !Has(r, 12, "IHDR")) return std::nullopt;
  auto width = r.U32(16, kBig), height = r.U32(20, kBig);
  if (!width || !height) return std::nullopt;
  Stored size{*width, *height, false};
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
// GIF: the logical screen, widened to hold the first frame as browsers do.

Found Gif(ByteReader& r) {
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
      return Stored{std::max<std::uint64_t>(*screen_w, right),
                    std::max<std::uint64_t>(*screen_h, bottom), false};
    }
    if (block != 0x21) return std::nullopt;  // the trailer, or damage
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

Found Bmp(ByteReader& r) {
  auto header = r.U32(14, kLittle);
  if (!header) return std::nullopt;
  if (*header == 12) {
    auto w = r.U16(18, kLittle), h = r.U16(20, kLittle);
    if (!w || !h) return std::nullopt;
    return Stored{*w, *h, false};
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
  return Stored{static_cast<std::uint64_t>(width),
                static_cast<std::uint64_t>(height < 0 ? -height : height),
                false};
}

// ---------------------------------------------------------------------------
// WebP: the first chunk, lossy (VP8), lossless (VP8L) or extended (VP8X).
// Browsers do not turn a WebP by its EXIF.

Found WebP(ByteReader& r) {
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
    return Stored{Get16(d + 6, kLittle) & 0x3FFFu,
                  Get16(d + 8, kLittle) & 0x3FFFu, false};
  }
  if (type == "VP8L") {
    std::uint32_t bits = Get32(d + 1, kLittle);
    if (length < 5 || d[0] != 0x2F || (bits >> 29) != 0) return std::nullopt;
    return Stored{(bits & 0x3FFF) + 1u, ((bits >> 14) & 0x3FFF) + 1u, false};
  }
  if (type == "VP8X") {
    if (length < 10) return std::nullopt;
    std::uint32_t w = d[4] | d[5] << 8 | d[6] << 16;
    std::uint32_t h = d[7] | d[8] << 8 | d[9] << 16;
    return Stored{w + 1u, h + 1u, false};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// AVIF and HEIF: the primary item's ispe property, turned by its irot.

struct Box {
  char type[4];
  std::uint64_t body;  // first byte after the header
  std::uint64_t end;   // first byte after the box
  bool Is(std::string_view t) const {
    return std::memcmp(type, t.data(), 4) == 0;
  }
};

// The box at `pos` within a container that ends at `parent_end`.
std::optional<Box> BoxAt(ByteReader& r, std::uint64_t pos,
                         std::uint64_t parent_end) {
  unsigned char h[8];
  if (!Add(pos, 8) || pos + 8 > parent_end || !r.Read(pos, h, 8))
    return std::nullopt;
  Box box;
  std::memcpy(box.type, h + 4, 4);
  std::uint64_t size = Get32(h, kBig);
  box.body = pos + 8;
  if (size == 1) {  // a 64-bit size follows the type
    auto large = r.U64(pos + 8, kBig);
    if (!large) return std::nullopt;
    size = *large;
    box.body = pos + 16;
  } else if (size == 0) {  // up to the end of its container
    if (parent_end == kNoEnd) {
      if (!r.FileSize()) return std::nullopt;
      parent_end = *r.FileSize();
    }
    size = parent_end - pos;
  }
  auto end = Add(pos, size);
  if (!end || *end < box.body || *end > parent_end) return std::nullopt;
  box.end = *end;
  return box;
}

// The first child of type `type` among the boxes from `pos` to `end`.
std::optional<Box> FindBox(ByteReader& r, std::uint64_t pos, std::uint64_t end,
                           std::string_view type) {
  for (int step = 0; step < kMaxSteps && pos < end; ++step) {
    std::optional<Box> box = BoxAt(r, pos, end);
    if (!box) return std::nullopt;
    if (box->Is(type)) return box;
    pos = box->end;
  }
  return std::nullopt;
}

bool IsHeifBrand(const unsigned char* b) {
  static constexpr std::string_view kBrands[] = {
      "avif", "avis", "mif1", "msf1", "heic", "heix",
      "heim", "heis", "hevc", "hevx", "mif2", "avio"};
  for (std::string_view brand : kBrands)
    if (std::memcmp(b, brand.data(), 4) == 0) return true;
  return false;
}

Found Heif(ByteReader& r) {
  std::optional<Box> ftyp = BoxAt(r, 0, kNoEnd);
  if (!ftyp || !ftyp->Is("ftyp") || ftyp->end - ftyp->body < 8)
    return std::nullopt;
  bool branded = false;
  for (std::uint64_t at = ftyp->body; at + 4 <= ftyp->end && !branded;
       at += at == ftyp->body ? 8 : 4) {  // major brand, minor version, others
    unsigned char b[4];
    if (!r.Read(at, b, 4)) return std::nullopt;
    branded = IsHeifBrand(b);
  }
  if (!branded) return std::nullopt;

  std::optional<Box> meta = FindBox(r, ftyp->end, kNoEnd, "meta");
  if (!meta) return std::nullopt;
  std::uint64_t children = meta->body + 4;  // after version and flags
  std::optional<Box> pitm = FindBox(r, children, meta->end, "pitm");
  std::optional<Box> iprp = FindBox(r, children, meta->end, "iprp");
  if (!pitm || !iprp) return std::nullopt;
  auto pitm_version = r.U8(pitm->body);
  if (!pitm_version) return std::nullopt;
  std::optional<std::uint32_t> primary;
  if (*pitm_version == 0) {
    if (auto id = r.U16(pitm->body + 4, kBig)) primary = *id;
  } else {
    primary = r.U32(pitm->body + 4, kBig);
  }
  if (!primary) return std::nullopt;

  // The primary item's property indices from the association boxes.
  std::bitset<0x8000> associated;
  bool any = false;
  for (std::uint64_t pos = iprp->body;;) {
    std::optional<Box> ipma = FindBox(r, pos, iprp->end, "ipma");
    if (!ipma) break;
    pos = ipma->end;
    auto vf = r.U32(ipma->body, kBig), entries = r.U32(ipma->body + 4, kBig);
    if (!vf || !entries) return std::nullopt;
    std::uint8_t version = static_cast<std::uint8_t>(*vf >> 24);
    bool wide_index = (*vf & 1) != 0;
    std::uint64_t at = ipma->body + 8;
    for (std::uint32_t i = 0; i < *entries && at < ipma->end && i < kMaxSteps;
         ++i) {
      std::optional<std::uint32_t> id;
      if (version < 1) {
        if (auto v = r.U16(at, kBig)) id = *v;
        at += 2;
      } else {
        id = r.U32(at, kBig);
        at += 4;
      }
      auto count = r.U8(at++);
      if (!id || !count) return std::nullopt;
      for (std::uint8_t k = 0; k < *count; ++k) {
        std::uint32_t index;
        if (wide_index) {
          auto v = r.U16(at, kBig);
          if (!v) return std::nullopt;
          index = *v & 0x7FFF;
          at += 2;
        } else {
          auto v = r.U8(at);
          if (!v) return std::nullopt;
          index = *v & 0x7F;
          at += 1;
        }
        if (*id == *primary) {
          associated[index] = true;
          any = true;
        }
      }
      if (at > ipma->end) return std::nullopt;
    }
  }
  if (!any) return std::nullopt;

  // The properties, numbered from 1 in the order of the property container.
  std::optional<Box> ipco = FindBox(r, iprp->body, iprp->end, "ipco");
  if (!ipco) return std::nullopt;
  Found size;
  bool turned = false;
  std::uint64_t pos = ipco->body;
  for (std::uint32_t index = 1; index < 0x8000 && pos < ipco->end; ++index) {
    std::optional<Box> property = BoxAt(r, pos, ipco->end);
    if (!property) return std::nullopt;
    pos = property->end;
    if (!associated[index]) continue;
    if (property->Is("ispe") && !size) {
      auto w = r.U32(property->body + 4, kBig);
      auto h = r.U32(property->body + 8, kBig);
      if (!w || !h || property->body + 12 > property->end) return std::nullopt;
      size = Stored{*w, *h, false};
    } else if (property->Is("irot")) {
      // Anticlockwise quarter turns in the low two bits.
      auto angle = r.U8(property->body);
      if (!angle) return std::nullopt;
      turned = (*angle & 1) != 0;
    }
  }
  if (size) size->quarter_turned = turned;
  return size;
}

// ---------------------------------------------------------------------------
// ICO and CUR: the largest picture of the directory, as browsers pick it.

Found Icon(ByteReader& r) {
  auto type = r.U16(2, kLittle), count = r.U16(4, kLittle);
  if (!type || !count || *count == 0) return std::nullopt;
  Found best;
  std::uint64_t best_area = 0;
  std::uint16_t best_bits = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    unsigned char e[16];
    if (!r.Read(6 + 16 * std::uint64_t{i}, e, 16)) return std::nullopt;
    std::uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // A cursor keeps its hot spot where an icon gives its colour depth.
    std::uint16_t bits = *type == 1 ? Get16(e + 6, kLittle) : 0;
    if (!best || w * h > best_area ||
        (w * h == best_area && bits > best_bits)) {
      best = Stored{w, h, false};
      best_area = w * h;
      best_bits = bits;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------

Found ReadStored(ByteReader& r) {
  unsigned char head[12] = {};
  std::size_t n = r.ReadUpTo(0, head, sizeof head);
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return n >= at + magic.size() &&
           std::memcmp(head + at, magic.data(), magic.size()) == 0;
  };
  using std::string_view;
  if (starts("\xFF\xD8\xFF")) return Jpeg(r);
  if (starts("\x89PNG\r\n\x1A\n")) return Png(r);
  if (starts("GIF87a") || starts("GIF89a")) return Gif(r);
  if (starts("BM")) return Bmp(r);
  if (starts("RIFF") && starts("WEBP", 8)) return WebP(r);
  if (starts("ftyp", 4)) return Heif(r);
  if (starts(string_view("II*\0", 4)) || starts(string_view("MM\0*", 4)))
    return Tiff(r);
  if (starts(string_view("\0\0\1\0", 4)) || starts(string_view("\0\0\2\0", 4)))
    return Icon(r);
  return std::nullopt;
}

}  // namespace

ImageSize ReadPictureSize(platform::ReadableFile& file) {
  ByteReader reader(file);
  Found stored = ReadStored(reader);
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
