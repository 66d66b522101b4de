// AVIF and HEIF: the ISO base media boxes, and the primary item's size from
// its properties (portable).
#include <algorithm>
#include <bitset>
#include <iterator>
#include <vector>

#include "imaging/formats.h"

namespace tagclip::imaging {
namespace {

// The ISO base media boxes.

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

// What the brands of a file say: whether it is HEIF at all (AVIF, HEVC-coded
// or general), and whether it is AVIF, which browsers show without its clean
// aperture.
struct Brands {
  bool heif = false;
  bool avif = false;
};

// The major brand and the compatible brands.
Brands BrandsOf(ByteReader& r, const Box& ftyp) {
  static constexpr std::string_view kAvif[] = {"avif", "avis"};
  static constexpr std::string_view kOthers[] = {"mif1", "msf1", "heic", "heix",
                                                 "heim", "heis", "hevc", "hevx",
                                                 "mif2", "avio"};
  Brands brands;
  if (ftyp.end - ftyp.body < 8) return brands;
  // The major brand, the minor version, then the compatible brands.
  for (std::uint64_t at = ftyp.body; at + 4 <= ftyp.end;
       at += at == ftyp.body ? 8 : 4) {
    unsigned char b[4];
    if (!r.Read(at, b, 4)) break;
    auto is = [&](std::string_view brand) {
      return std::memcmp(b, brand.data(), 4) == 0;
    };
    if (std::any_of(std::begin(kAvif), std::end(kAvif), is))
      brands.heif = brands.avif = true;
    if (std::any_of(std::begin(kOthers), std::end(kOthers), is))
      brands.heif = true;
  }
  return brands;
}

// The primary item's id, 16 bits wide in version 0 and 32 bits after.
std::optional<std::uint32_t> PrimaryItem(ByteReader& r, const Box& pitm) {
  auto version = r.U8(pitm.body);
  if (!version) return std::nullopt;
  if (*version == 0) {
    if (auto id = r.U16(pitm.body + 4, kBig)) return *id;
    return std::nullopt;
  }
  return r.U32(pitm.body + 4, kBig);
}

// Property indices, numbered from 1 in the order of the property container;
// 15 bits at most.
constexpr std::size_t kProperties = 0x8000;
// Associations of one item that are looked at; a picture has a handful.
constexpr std::size_t kMaxAssociations = 1024;

// The indices of the properties that the association boxes give `item`, in
// their order; nothing when one of the boxes is damaged.
std::optional<std::vector<std::uint16_t>> AssociatedProperties(
    ByteReader& r, const Box& iprp, std::uint32_t item) {
  std::vector<std::uint16_t> associated;
  for (std::uint64_t pos = iprp.body;;) {
    std::optional<Box> ipma = FindBox(r, pos, iprp.end, "ipma");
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
        std::uint16_t index;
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
        if (*id == item && index != 0 && associated.size() < kMaxAssociations)
          associated.push_back(index);
      }
      if (at > ipma->end) return std::nullopt;
    }
  }
  return associated;
}

// A clean aperture's side: a fraction, rounded as image viewers round it;
// nothing without a denominator.
std::optional<std::uint64_t> ApertureSide(std::uint32_t n, std::uint32_t d) {
  if (d == 0) return std::nullopt;
  return (std::uint64_t{n} + d / 2) / d;
}

// The boxes of the property container that `wanted` names, by index;
// nothing when the container is damaged.
std::optional<std::vector<std::optional<Box>>> Properties(
    ByteReader& r, const Box& ipco, const std::vector<std::uint16_t>& wanted) {
  std::bitset<kProperties> is_wanted;
  for (std::uint16_t index : wanted) is_wanted[index] = true;
  std::vector<std::optional<Box>> boxes(
      wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end()) + 1);
  std::uint64_t pos = ipco.body;
  for (std::size_t index = 1; index < kProperties && pos < ipco.end; ++index) {
    std::optional<Box> property = BoxAt(r, pos, ipco.end);
    if (!property) return std::nullopt;
    pos = property->end;
    if (is_wanted[index]) boxes[index] = property;
  }
  return boxes;
}

// The size from the item's image spatial extent (ispe), cut to its clean
// aperture (clap) when `crop`, and turned by its rotation (irot): of each
// kind the first in the order of the associations, as browsers take them. A
// clean aperture comes before a rotation, so it applies to the picture as
// coded.
std::optional<StoredSize> ItemSize(ByteReader& r, const Box& ipco,
                                   const std::vector<std::uint16_t>& associated,
                                   bool crop) {
  auto boxes = Properties(r, ipco, associated);
  if (!boxes) return std::nullopt;
  std::optional<StoredSize> size;
  std::optional<StoredSize> aperture;
  std::optional<bool> turned;
  for (std::uint16_t index : associated) {
    if (!(*boxes)[index]) continue;  // beyond the container
    const Box& property = *(*boxes)[index];
    if (property.Is("ispe") && !size) {
      auto w = r.U32(property.body + 4, kBig);
      auto h = r.U32(property.body + 8, kBig);
      if (!w || !h || property.body + 12 > property.end) return std::nullopt;
      size = StoredSize{*w, *h, false};
    } else if (property.Is("clap") && !aperture) {
      // Width and height, each a numerator and a denominator, then the
      // offsets of its centre.
      unsigned char c[16];
      if (property.body + 32 > property.end || !r.Read(property.body, c, 16))
        return std::nullopt;
      auto w = ApertureSide(Get32(c, kBig), Get32(c + 4, kBig));
      auto h = ApertureSide(Get32(c + 8, kBig), Get32(c + 12, kBig));
      if (w && h) aperture = StoredSize{*w, *h, false};
    } else if (property.Is("irot") && !turned) {
      // Anticlockwise quarter turns in the low two bits.
      auto angle = r.U8(property.body);
      if (!angle) return std::nullopt;
      turned = (*angle & 1) != 0;
    }
  }
  if (!size) return size;
  // An aperture beyond the picture, or without an area, is not used.
  if (crop && aperture && aperture->width > 0 && aperture->height > 0 &&
      aperture->width <= size->width && aperture->height <= size->height) {
    size->width = aperture->width;
    size->height = aperture->height;
  }
  size->quarter_turned = turned.value_or(false);
  return size;
}

}  // namespace

std::optional<StoredSize> Heif(ByteReader& r) {
  std::optional<Box> ftyp = BoxAt(r, 0, kNoEnd);
  if (!ftyp || !ftyp->Is("ftyp")) return std::nullopt;
  Brands brands = BrandsOf(r, *ftyp);
  if (!brands.heif) return std::nullopt;

  std::optional<Box> meta = FindBox(r, ftyp->end, kNoEnd, "meta");
  if (!meta) return std::nullopt;
  std::uint64_t children = meta->body + 4;  // after version and flags
  std::optional<Box> pitm = FindBox(r, children, meta->end, "pitm");
  std::optional<Box> iprp = FindBox(r, children, meta->end, "iprp");
  if (!pitm || !iprp) return std::nullopt;
  std::optional<std::uint32_t> primary = PrimaryItem(r, *pitm);
  if (!primary) return std::nullopt;
  std::optional<std::vector<std::uint16_t>> associated =
      AssociatedProperties(r, *iprp, *primary);
  if (!associated || associated->empty()) return std::nullopt;
  std::optional<Box> ipco = FindBox(r, iprp->body, iprp->end, "ipco");
  if (!ipco) return std::nullopt;
  std::optional<StoredSize> size =
      ItemSize(r, *ipco, *associated, !brands.avif);
  // Browsers decode an AVIF of at most 32,768 pixels each way and 16,384
  // squared in all.
  constexpr std::uint64_t kAvifMaxSide = 32768, kAvifMaxArea = 16384 * 16384;
  if (size && brands.avif &&
      (size->width > kAvifMaxSide || size->height > kAvifMaxSide ||
       size->width * size->height > kAvifMaxArea))
    return std::nullopt;
  return size;
}

}  // namespace tagclip::imaging
