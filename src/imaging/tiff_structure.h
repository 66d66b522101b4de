// The TIFF structure (a header and its image file directories) that TIFF
// pictures (plain and BigTIFF) are made of and that JPEG and PNG carry as EXIF
// (portable).
#pragma once

#include <cstdint>
#include <optional>

#include "imaging/byte_reader.h"

namespace tagclip::imaging {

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

// A TIFF header and its directories at `base`, its bytes ending at `limit`.
class TiffReader {
 public:
  // What a directory cut short by `limit` gives: nothing (a TIFF picture),
  // or the entries before the cut (EXIF, as browsers read it).
  enum CutDirectory { kDamaged, kEntriesCount };

  // Whether a BigTIFF header is read too (TIFF pictures; EXIF is always
  // plain TIFF).
  enum Kinds { kPlainOnly, kBigToo };

  TiffReader(ByteReader& r, std::uint64_t base, std::uint64_t limit,
             CutDirectory cut = kDamaged, Kinds kinds = kPlainOnly)
      : r_(r),
        base_(base),
        limit_(limit),
        cut_(cut),
        big_allowed_(kinds == kBigToo) {}

  // The facts of the first directory, and of the EXIF directory it points
  // to; nothing without a valid header.
  std::optional<TiffFacts> Read();

 private:
  struct Entry;

  bool Within(std::uint64_t offset, std::uint64_t n) const;
  bool ReadDirectory(std::uint64_t offset, bool first, TiffFacts& facts);
  std::uint64_t Wide(const unsigned char* p) const;
  std::optional<std::uint16_t> Short(const Entry& e) const;
  std::optional<std::uint32_t> ShortOrLong(const Entry& e) const;
  std::optional<float> Rational(const Entry& e);

  ByteReader& r_;
  std::uint64_t base_;
  std::uint64_t limit_;
  CutDirectory cut_;
  bool big_allowed_;
  bool big_ = false;
  Endian endian_ = Endian::kBig;
};

}  // namespace tagclip::imaging
