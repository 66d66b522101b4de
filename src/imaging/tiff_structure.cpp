// The TIFF structure that TIFF pictures are made of and that JPEG and PNG
// carry as EXIF; the TIFF picture's own size (portable).
#include "imaging/tiff_structure.h"

#include "imaging/formats.h"

namespace tagclip::imaging {
namespace {

enum Type : std::uint16_t {
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSignedRational = 10
};

}  // namespace

struct TiffReader::Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  const unsigned char* value;  // the entry's last four bytes
};

std::optional<TiffFacts> TiffReader::Read() {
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

bool TiffReader::Within(std::uint64_t offset, std::uint64_t n) const {
  std::optional<std::uint64_t> start = Add(base_, offset);
  std::optional<std::uint64_t> end = start ? Add(*start, n) : std::nullopt;
  return end && *end <= limit_;
}

// The directory's entries in order, the EXIF directory's read in place of
// its pointer, as browsers read them. False when the directory's entry count
// cannot be read.
bool TiffReader::ReadDirectory(std::uint32_t offset, bool first,
                               TiffFacts& facts) {
  if (offset < 8 || !Within(offset, 2)) return false;
  auto count = r_.U16(base_ + offset, endian_);
  if (!count) return false;
  for (std::uint32_t i = 0; i < *count; ++i) {
    std::uint64_t at = std::uint64_t{offset} + 2 + 12 * std::uint64_t{i};
    unsigned char bytes[12];
    // A directory cut short by the end of its segment is damaged in a TIFF
    // picture; in EXIF the entries before the cut count, as in browsers,
    // and so does what was read of the EXIF directory.
    if (!Within(at, 12)) return cut_ == kEntriesCount;
    if (!r_.Read(base_ + at, bytes, 12)) return false;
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

std::optional<std::uint16_t> TiffReader::Short(const Entry& e) const {
  if (e.type != kShort || e.count != 1) return std::nullopt;
  return Get16(e.value, endian_);
}

std::optional<std::uint32_t> TiffReader::ShortOrLong(const Entry& e) const {
  if (e.count != 1) return std::nullopt;
  if (e.type == kShort) return Get16(e.value, endian_);
  if (e.type == kLong) return Get32(e.value, endian_);
  return std::nullopt;
}

std::optional<float> TiffReader::Rational(const Entry& e) {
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

std::optional<StoredSize> Tiff(ByteReader& r) {
  std::optional<TiffFacts> f = TiffReader(r, 0, kNoEnd).Read();
  if (!f || !f->image_width || !f->image_height) return std::nullopt;
  return StoredSize{*f->image_width, *f->image_height,
                    TurnsByAQuarter(f->orientation)};
}

}  // namespace tagclip::imaging
