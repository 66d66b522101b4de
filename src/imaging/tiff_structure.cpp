// The TIFF structure that TIFF pictures (plain and BigTIFF) are made of and
// that JPEG and PNG carry as EXIF; the TIFF picture's own size (portable).
#include "imaging/tiff_structure.h"

#include <cstring>

#include "imaging/formats.h"

namespace tagclip::imaging {
namespace {

enum Type : std::uint16_t {
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSignedRational = 10,
  kLong8 = 16,  // BigTIFF
};

}  // namespace

struct TiffReader::Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint64_t count;
  const unsigned char* value;  // the entry's value field (4 or 8 bytes)
};

std::optional<TiffFacts> TiffReader::Read() {
  unsigned char head[16];
  if (!Within(0, 8) || !r_.Read(base_, head, 8)) return std::nullopt;
  if (head[0] == 'I' && head[1] == 'I') {
    endian_ = kLittle;
  } else if (head[0] == 'M' && head[1] == 'M') {
    endian_ = kBig;
  } else {
    return std::nullopt;
  }
  std::uint64_t first;
  std::uint16_t magic = Get16(head + 2, endian_);
  if (magic == 42) {
    first = Get32(head + 4, endian_);
  } else if (magic == 43 && big_allowed_) {
    // BigTIFF: offsets of 8 bytes, then a 64-bit offset of the first
    // directory.
    if (Get16(head + 4, endian_) != 8 || Get16(head + 6, endian_) != 0 ||
        !Within(0, 16) || !r_.Read(base_ + 8, head + 8, 8))
      return std::nullopt;
    big_ = true;
    first = std::uint64_t{Get32(head + (endian_ == kBig ? 8 : 12), endian_)}
                << 32 |
            Get32(head + (endian_ == kBig ? 12 : 8), endian_);
  } else {
    return std::nullopt;
  }
  TiffFacts facts;
  if (!ReadDirectory(first, true, facts)) return std::nullopt;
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
bool TiffReader::ReadDirectory(std::uint64_t offset, bool first,
                               TiffFacts& facts) {
  // Entry counts, entries and offsets are wider in BigTIFF.
  const std::uint64_t count_size = big_ ? 8 : 2, entry_size = big_ ? 20 : 12;
  // Browsers read an EXIF directory wherever its pointer says, within the
  // header too; the first directory follows the header.
  if ((first || cut_ != kEntriesCount) && offset < (big_ ? 16 : 8))
    return false;
  if (!Within(offset, count_size)) return false;
  std::optional<std::uint64_t> count =
      big_ ? r_.U64(base_ + offset, endian_)
           : std::optional<std::uint64_t>(r_.U16(base_ + offset, endian_));
  if (!count || !*count) return count.has_value();
  for (std::uint64_t i = 0; i < *count && i < kMaxSteps; ++i) {
    std::uint64_t at = offset + count_size + entry_size * i;
    unsigned char bytes[20];
    // A directory cut short by the end of its segment is damaged in a TIFF
    // picture; in EXIF the entries before the cut count, as in browsers,
    // and so does what was read of the EXIF directory.
    if (!Within(at, entry_size)) return cut_ == kEntriesCount;
    if (!r_.Read(base_ + at, bytes, entry_size)) return false;
    Entry e{Get16(bytes, endian_), Get16(bytes + 2, endian_),
            big_ ? Wide(bytes + 4) : Get32(bytes + 4, endian_),
            bytes + (big_ ? 12 : 8)};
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
  if (e.type == kLong8 && big_) {
    std::uint64_t v = Wide(e.value);
    if (v <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(v);
  }
  return std::nullopt;
}

std::uint64_t TiffReader::Wide(const unsigned char* p) const {
  std::uint64_t hi = Get32(p, endian_), lo = Get32(p + 4, endian_);
  return endian_ == kBig ? hi << 32 | lo : lo << 32 | hi;
}

std::optional<float> TiffReader::Rational(const Entry& e) {
  if ((e.type != kRational && e.type != kSignedRational) || e.count != 1)
    return std::nullopt;
  // Eight bytes: held in the entry itself in BigTIFF, elsewhere in TIFF.
  unsigned char bytes[8];
  if (big_) {
    std::memcpy(bytes, e.value, 8);
  } else {
    std::uint32_t at = Get32(e.value, endian_);
    if (!Within(at, 8) || !r_.Read(base_ + at, bytes, 8)) return std::nullopt;
  }
  std::uint32_t num = Get32(bytes, endian_), den = Get32(bytes + 4, endian_);
  if (den == 0) return std::nullopt;
  if (e.type == kSignedRational)
    return static_cast<float>(static_cast<std::int32_t>(num)) /
           static_cast<float>(static_cast<std::int32_t>(den));
  return static_cast<float>(num) / static_cast<float>(den);
}

std::optional<StoredSize> Tiff(ByteReader& r) {
  std::optional<TiffFacts> f =
      TiffReader(r, 0, kNoEnd, TiffReader::kDamaged, TiffReader::kBigToo)
          .Read();
  if (!f || !f->image_width || !f->image_height) return std::nullopt;
  return StoredSize{*f->image_width, *f->image_height,
                    TurnsByAQuarter(f->orientation)};
}

}  // namespace tagclip::imaging
