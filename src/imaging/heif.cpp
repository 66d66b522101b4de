// AVIF and HEIF: the ISO base media boxes, and the primary item's size from
// its properties (portable).
#include <bitset>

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

// The brands of HEIF pictures: AVIF, HEVC-coded and the general ones.
bool IsHeifBrand(const unsigned char* b) {
  static constexpr std::string_view kBrands[] = {
      "avif", "avis", "mif1", "msf1", "heic", "heix",
      "heim", "heis", "hevc", "hevx", "mif2", "avio"};
  for (std::string_view brand : kBrands)
    if (std::memcmp(b, brand.data(), 4) == 0) return true;
  return false;
}

// Whether the major brand or one of the compatible brands is a HEIF one.
bool HasHeifBrand(ByteReader& r, const Box& ftyp) {
  if (ftyp.end - ftyp.body < 8) return false;
  // The major brand, the minor version, then the compatible brands.
  for (std::uint64_t at = ftyp.body; at + 4 <= ftyp.end;
       at += at == ftyp.body ? 8 : 4) {
    unsigned char b[4];
    if (!r.Read(at, b, 4)) return false;
    if (IsHeifBrand(b)) return true;
  }
  return false;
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

// Property indices, numbered from 1; 15 bits at most.
using PropertySet = std::bitset<0x8000>;

// The indices of the properties that the association boxes give `item`;
// nothing when one of them is damaged.
std::optional<PropertySet> AssociatedProperties(ByteReader& r, const Box& iprp,
                                                std::uint32_t item) {
  PropertySet associated;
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
        if (*id == item) associated[index] = true;
      }
      if (at > ipma->end) return std::nullopt;
    }
  }
  return associated;
}

// The size from the first of `associated` that is an image spatial extent
// (ispe), turned by the last rotation (irot); the properties are numbered
// from 1 in the order of the property container.
Found ItemSize(ByteReader& r, const Box& ipco, const PropertySet& associated) {
  Found size;
  bool turned = false;
  std::uint64_t pos = ipco.body;
  for (std::uint32_t index = 1; index < associated.size() && pos < ipco.end;
       ++index) {
    std::optional<Box> property = BoxAt(r, pos, ipco.end);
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

}  // namespace

Found Heif(ByteReader& r) {
  std::optional<Box> ftyp = BoxAt(r, 0, kNoEnd);
  if (!ftyp || !ftyp->Is("ftyp")) return std::nullopt;
  if (!HasHeifBrand(r, *ftyp)) return std::nullopt;

  std::optional<Box> meta = FindBox(r, ftyp->end, kNoEnd, "meta");
  if (!meta) return std::nullopt;
  std::uint64_t children = meta->body + 4;  // after version and flags
  std::optional<Box> pitm = FindBox(r, children, meta->end, "pitm");
  std::optional<Box> iprp = FindBox(r, children, meta->end, "iprp");
  if (!pitm || !iprp) return std::nullopt;
  std::optional<std::uint32_t> primary = PrimaryItem(r, *pitm);
  if (!primary) return std::nullopt;
  std::optional<PropertySet> associated =
      AssociatedProperties(r, *iprp, *primary);
  if (!associated || associated->none()) return std::nullopt;
  std::optional<Box> ipco = FindBox(r, iprp->body, iprp->end, "ipco");
  if (!ipco) return std::nullopt;
  return ItemSize(r, *ipco, *associated);
}

}  // namespace tagclip::imaging
