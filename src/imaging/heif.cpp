// AVIF and HEIF: the ISO base media boxes, and the primary item's size from
// its properties (portable).
//
// Checked in an AVIF, as browsers refuse it otherwise: a meta box of version 0,
// boxes that lie within their containers and fill the meta and item property
// boxes whole (none running to its container's end there), a picture handler
// (version 0, zero reserved fields, a name that ends), a whole item location
// box that locates the primary item in at least one extent, which is of type
// av01 (with its AV1 configuration: marker and version 1, no reserved bits,
// no presentation delay without its flag) or
// grid (whose tiles the item references name, each an AV1 picture that is
// located, with its spatial extent and AV1 configuration), as many item
// information entries as the box counts, the primary's of
// version 2 or 3 with a name that ends, colour information without reserved
// bits or a transfer characteristic browsers have no curve for, rotations
// and mirrors without reserved bits, association
// entries the box holds that name properties there, no unknown property marked
// essential, version 0 of the spatial extent and pixel information, the latter
// with channels of the depth the AV1 configuration gives, and the decoders'
// bounds on size. Left out, since they need the picture data: where the item
// locations point and the coded AV1 data itself. A HEIF picture is read as its
// viewers read it.
#include <algorithm>
#include <bitset>
#include <iterator>
#include <map>
#include <set>
#include <string>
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

// Calls `visit(item, index, essential)` for every association that the
// association boxes hold, in their order; false when one of them is damaged.
template <typename Visit>
bool ForEachAssociation(ByteReader& r, const Box& iprp, Visit visit) {
  for (std::uint64_t pos = iprp.body;;) {
    std::optional<Box> ipma = FindBox(r, pos, iprp.end, "ipma");
    if (!ipma) break;
    pos = ipma->end;
    auto vf = r.U32(ipma->body, kBig), entries = r.U32(ipma->body + 4, kBig);
    if (!vf || !entries) return false;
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
      if (!id || !count) return false;
      for (std::uint8_t k = 0; k < *count; ++k) {
        if (wide_index) {
          auto v = r.U16(at, kBig);
          if (!v) return false;
          visit(*id, static_cast<std::uint16_t>(*v & 0x7FFF),
                (*v & 0x8000) != 0);
          at += 2;
        } else {
          auto v = r.U8(at);
          if (!v) return false;
          visit(*id, static_cast<std::uint16_t>(*v & 0x7F), (*v & 0x80) != 0);
          at += 1;
        }
      }
      if (at > ipma->end) return false;
      // Entries the box claims but does not hold.
      if (i + 1 < *entries && at >= ipma->end) return false;
    }
  }
  return true;
}

// The indices of the properties that the association boxes give `item`, in
// their order, those marked essential in `essential`; nothing when one of the
// boxes is damaged.
std::optional<std::vector<std::uint16_t>> AssociatedProperties(
    ByteReader& r, const Box& iprp, std::uint32_t item,
    std::bitset<kProperties>& essential) {
  std::vector<std::uint16_t> associated;
  bool whole = ForEachAssociation(
      r, iprp, [&](std::uint32_t id, std::uint16_t index, bool is_essential) {
        if (id != item) return;
        if (is_essential) essential[index] = true;
        if (index != 0 && associated.size() < kMaxAssociations)
          associated.push_back(index);
      });
  if (!whole) return std::nullopt;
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

// Whether the boxes from `pos` to `end` follow each other to the end, each
// within the container.
bool BoxesFill(ByteReader& r, std::uint64_t pos, std::uint64_t end) {
  for (int step = 0; step < kMaxSteps && pos < end; ++step) {
    // A box that runs to the end of its container (size 0) is for the
    // file's last box alone.
    if (r.U32(pos, kBig) == 0u) return false;
    std::optional<Box> box = BoxAt(r, pos, end);
    if (!box) return false;
    pos = box->end;
  }
  return pos == end;
}

// Whether a string that starts at `pos` ends (with a zero byte) before
// `end`.
bool NameEnds(ByteReader& r, std::uint64_t pos, std::uint64_t end) {
  for (; pos < end && pos < kNoEnd; ++pos) {
    auto b = r.U8(pos);
    if (!b) return false;
    if (*b == 0) return true;
  }
  return false;
}

// The items that the item location box locates in at least one extent;
// nothing when the box is damaged.
std::optional<std::set<std::uint32_t>> LocatedItems(ByteReader& r,
                                                    const Box& iloc) {
  unsigned char h[6];
  if (!r.Read(iloc.body, h, 6) || h[0] > 2) return std::nullopt;
  unsigned version = h[0];
  unsigned offset_size = h[4] >> 4, length_size = h[4] & 15;
  unsigned base_size = h[5] >> 4, index_size = version ? h[5] & 15 : 0;
  auto valid = [](unsigned n) { return n == 0 || n == 4 || n == 8; };
  if (!valid(offset_size) || !valid(length_size) || !valid(base_size) ||
      !valid(index_size))
    return std::nullopt;
  std::uint64_t at = iloc.body + 6;
  std::optional<std::uint32_t> items;
  if (version < 2) {
    if (auto n = r.U16(at, kBig)) items = *n;
    at += 2;
  } else {
    items = r.U32(at, kBig);
    at += 4;
  }
  if (!items) return std::nullopt;
  std::set<std::uint32_t> located;
  for (std::uint32_t i = 0; i < *items && i < kMaxSteps; ++i) {
    std::optional<std::uint32_t> id;
    if (version < 2) {
      if (auto v = r.U16(at, kBig)) id = *v;
      at += 2;
    } else {
      id = r.U32(at, kBig);
      at += 4;
    }
    if (!id) return std::nullopt;
    if (version >= 1) {
      auto method = r.U16(at, kBig);
      if (!method || (*method & 15) > 2) return std::nullopt;
      at += 2;
    }
    at += 2 + base_size;  // the data reference and base offset
    auto extents = r.U16(at, kBig);
    if (!extents || *extents == 0) return std::nullopt;
    at +=
        2 + std::uint64_t{*extents} * (index_size + offset_size + length_size);
    if (at > iloc.end) return std::nullopt;
    located.insert(*id);
  }
  return located;
}

// The item types that the item information box gives (versions 2 and 3 of
// its entries, the ones that carry a type), the first of each item; nothing
// when the box is damaged.
std::optional<std::map<std::uint32_t, std::string>> ItemTypes(ByteReader& r,
                                                              const Box& iinf) {
  auto version = r.U8(iinf.body);
  if (!version) return std::nullopt;
  // The entry count, then that many entries, each an infe box.
  std::optional<std::uint32_t> count;
  if (*version == 0) {
    if (auto n = r.U16(iinf.body + 4, kBig)) count = *n;
  } else {
    count = r.U32(iinf.body + 4, kBig);
  }
  if (!count) return std::nullopt;
  std::uint64_t pos = iinf.body + 4 + (*version == 0 ? 2 : 4);
  std::map<std::uint32_t, std::string> types;
  for (std::uint32_t i = 0; i < *count; ++i) {
    if (i >= kMaxSteps) return std::nullopt;
    std::optional<Box> infe = BoxAt(r, pos, iinf.end);
    if (!infe || !infe->Is("infe")) return std::nullopt;
    pos = infe->end;
    auto v = r.U8(infe->body);
    if (!v || (*v != 2 && *v != 3)) return std::nullopt;
    std::uint64_t at = infe->body + 4;
    std::optional<std::uint32_t> id;
    if (*v == 2) {
      if (auto i = r.U16(at, kBig)) id = *i;
      at += 2;
    } else {
      id = r.U32(at, kBig);
      at += 4;
    }
    char type[4];
    if (!id || at + 6 > infe->end || !r.Read(at + 2, type, 4) ||
        !NameEnds(r, at + 6, infe->end))
      return std::nullopt;
    types.try_emplace(*id, type, 4);
  }
  return types;
}

// The items that `item` takes as the tiles of its grid, in the order of the
// item reference box; nothing when the box is damaged.
std::optional<std::vector<std::uint32_t>> GridTiles(ByteReader& r,
                                                    const Box& iref,
                                                    std::uint32_t item) {
  auto version = r.U8(iref.body);
  if (!version || *version > 1) return std::nullopt;
  unsigned id_size = *version == 0 ? 2 : 4;
  auto id_at = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
    if (id_size == 4) return r.U32(at, kBig);
    if (auto v = r.U16(at, kBig)) return *v;
    return std::nullopt;
  };
  std::vector<std::uint32_t> tiles;
  std::uint64_t pos = iref.body + 4;
  for (int step = 0; step < kMaxSteps && pos < iref.end; ++step) {
    std::optional<Box> reference = BoxAt(r, pos, iref.end);
    if (!reference) return std::nullopt;
    pos = reference->end;
    auto from = id_at(reference->body);
    auto count = r.U16(reference->body + id_size, kBig);
    std::uint64_t at = reference->body + id_size + 2;
    if (!from || !count ||
        at + std::uint64_t{*count} * id_size > reference->end)
      return std::nullopt;
    if (!reference->Is("dimg") || *from != item) continue;
    for (unsigned k = 0; k < *count; ++k, at += id_size) {
      auto to = id_at(at);
      if (!to) return std::nullopt;
      tiles.push_back(*to);
    }
  }
  return tiles;
}

// Whether every tile of the grid `grid` is an AV1 picture that the item
// location box locates, with its own spatial extent and AV1 configuration.
// Left out, since they need the grid's data: whether the tiles are as many
// as its rows and columns, and fill its size.
bool TilesWhole(ByteReader& r, const Box& iref, const Box& iprp,
                const Box& ipco, std::uint32_t grid,
                const std::set<std::uint32_t>& located,
                const std::map<std::uint32_t, std::string>& types) {
  std::optional<std::vector<std::uint32_t>> tiles = GridTiles(r, iref, grid);
  if (!tiles) return false;
  std::map<std::uint32_t, std::vector<std::uint16_t>> associated;
  for (std::uint32_t tile : *tiles) {
    auto type = types.find(tile);
    if (type == types.end() || type->second != "av01" ||
        !located.contains(tile))
      return false;
    associated[tile];
  }
  std::vector<std::uint16_t> wanted;
  bool whole = ForEachAssociation(
      r, iprp, [&](std::uint32_t id, std::uint16_t index, bool) {
        auto tile = associated.find(id);
        if (tile == associated.end() || index == 0 ||
            tile->second.size() >= kMaxAssociations)
          return;
        tile->second.push_back(index);
        wanted.push_back(index);
      });
  if (!whole) return false;
  auto boxes = Properties(r, ipco, wanted);
  if (!boxes) return false;
  for (const auto& [tile, indices] : associated) {
    bool extent = false, configured = false;
    for (std::uint16_t index : indices) {
      const std::optional<Box>& property = (*boxes)[index];
      if (!property) return false;
      extent = extent || property->Is("ispe");
      configured = configured || (property->Is("av1C") &&
                                  property->body + 4 <= property->end &&
                                  r.U8(property->body) == 0x81);
    }
    if (!extent || !configured) return false;
  }
  return true;
}

// Whether the handler box says the items are pictures: version 0, the
// type "pict" between zeros, then a name that ends within the box.
bool PictureHandler(ByteReader& r, const Box& hdlr) {
  unsigned char h[24];
  if (hdlr.body + 24 > hdlr.end || !r.Read(hdlr.body, h, 24) || h[0] != 0 ||
      Get32(h + 4, kBig) != 0 || std::memcmp(h + 8, "pict", 4) != 0)
    return false;
  for (int i = 12; i < 24; ++i)
    if (h[i] != 0) return false;
  return NameEnds(r, hdlr.body + 24, hdlr.end);
}

// The size from the item's image spatial extent (ispe), cut to its clean
// aperture (clap) when `crop`, and turned by its rotation (irot): of each
// kind the first in the order of the associations, as browsers take them. A
// clean aperture comes before a rotation, so it applies to the picture as
// coded.
// The property types browsers know in an AVIF; one of another type that is
// marked essential makes them refuse the picture.
bool KnownAvifProperty(const Box& b) {
  static constexpr std::string_view kKnown[] = {
      "ispe", "pixi", "av1C", "colr", "clap", "irot", "imir",
      "pasp", "auxC", "a1op", "lsel", "a1lx", "clli"};
  return std::any_of(std::begin(kKnown), std::end(kKnown),
                     [&](std::string_view k) { return b.Is(k); });
}

std::optional<StoredSize> ItemSize(ByteReader& r, const Box& ipco,
                                   const std::vector<std::uint16_t>& associated,
                                   const std::bitset<kProperties>& essential,
                                   bool avif, bool coded_av1) {
  bool crop = !avif;
  auto boxes = Properties(r, ipco, associated);
  if (!boxes) return std::nullopt;
  std::optional<StoredSize> size;
  std::optional<StoredSize> aperture;
  std::optional<bool> turned;
  std::optional<unsigned> av1_depth, pixel_depth;
  for (std::uint16_t index : associated) {
    if (!(*boxes)[index]) {  // beyond the container
      if (avif) return std::nullopt;
      continue;
    }
    const Box& property = *(*boxes)[index];
    if (avif && essential[index] && !KnownAvifProperty(property))
      return std::nullopt;
    if (avif && property.Is("av1C")) {
      // Its marker bit and version 1, then the profile and level, then the
      // flags that give the depth.
      unsigned char c[4];
      if (property.body + 4 > property.end || !r.Read(property.body, c, 4) ||
          c[0] != 0x81 || (c[3] & 0xE0) != 0 ||
          ((c[3] & 0x10) == 0 && (c[3] & 0x0F) != 0))
        return std::nullopt;
      av1_depth = c[2] & 0x40 ? (c[2] & 0x20 ? 12 : 10) : 8;
    } else if (avif && property.Is("pixi")) {
      // After version and flags, the channel count and a depth for each.
      auto channels = r.U8(property.body + 4);
      if (r.U8(property.body) != 0 || !channels || *channels == 0 ||
          property.body + 5 + *channels > property.end)
        return std::nullopt;
      for (unsigned i = 0; i < *channels; ++i) {
        auto depth = r.U8(property.body + 5 + i);
        if (!depth) return std::nullopt;
        if (!pixel_depth) pixel_depth = *depth;
        if (*depth != *pixel_depth) return std::nullopt;
      }
    } else if (avif && property.Is("ispe") && r.U8(property.body) != 0) {
      return std::nullopt;
    } else if (avif && property.Is("colr") &&
               MagicAt(r, property.body, "nclx")) {
      // Three code points, then the full-range flag above 7 reserved bits.
      // Browsers have no curve for the logarithmic and extended-gamut
      // transfer characteristics (9 to 12).
      auto range = r.U8(property.body + 10);
      auto transfer = r.U16(property.body + 6, kBig);
      if (!range || (*range & 0x7F) != 0 || !transfer ||
          (*transfer >= 9 && *transfer <= 12))
        return std::nullopt;
    } else if (avif && (property.Is("irot") || property.Is("imir"))) {
      // A turn in two bits, a mirror's axis in one: the bits above are
      // reserved.
      auto value = r.U8(property.body);
      if (!value || (*value & (property.Is("irot") ? 0xFC : 0xFE)) != 0)
        return std::nullopt;
    }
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
  if (!size || (coded_av1 && !av1_depth) ||
      (av1_depth && pixel_depth && *av1_depth != *pixel_depth))
    return std::nullopt;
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
  if (brands.avif && r.U8(meta->body) != 0) return std::nullopt;
  std::optional<Box> pitm = FindBox(r, children, meta->end, "pitm");
  std::optional<Box> iprp = FindBox(r, children, meta->end, "iprp");
  if (!pitm || !iprp) return std::nullopt;
  std::optional<std::uint32_t> primary = PrimaryItem(r, *pitm);
  if (!primary) return std::nullopt;
  std::bitset<kProperties> essential;
  std::optional<std::vector<std::uint16_t>> associated =
      AssociatedProperties(r, *iprp, *primary, essential);
  if (!associated || associated->empty()) return std::nullopt;
  std::optional<Box> ipco = FindBox(r, iprp->body, iprp->end, "ipco");
  if (!ipco) return std::nullopt;
  bool coded_av1 = false;
  if (brands.avif) {
    // Browsers refuse an AVIF whose meta box does not hold its boxes whole,
    // that has no picture handler, or whose primary item is no AV1 picture
    // or grid with its configuration.
    std::optional<Box> hdlr = FindBox(r, children, meta->end, "hdlr");
    std::optional<Box> iinf = FindBox(r, children, meta->end, "iinf");
    std::optional<Box> iloc = FindBox(r, children, meta->end, "iloc");
    if (!BoxesFill(r, children, meta->end) ||
        !BoxesFill(r, iprp->body, iprp->end) || !hdlr ||
        !PictureHandler(r, *hdlr) || !iinf || !iloc)
      return std::nullopt;
    auto located = LocatedItems(r, *iloc);
    auto types = ItemTypes(r, *iinf);
    if (!located || !located->contains(*primary) || !types) return std::nullopt;
    auto type = types->find(*primary);
    if (type == types->end() ||
        (type->second != "av01" && type->second != "grid"))
      return std::nullopt;
    coded_av1 = type->second == "av01";
    if (!coded_av1) {
      std::optional<Box> iref = FindBox(r, children, meta->end, "iref");
      if (iref &&
          !TilesWhole(r, *iref, *iprp, *ipco, *primary, *located, *types))
        return std::nullopt;
    }
  }
  std::optional<StoredSize> size =
      ItemSize(r, *ipco, *associated, essential, brands.avif, coded_av1);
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
