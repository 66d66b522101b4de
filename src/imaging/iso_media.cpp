// The video track of an ISO base media file (MP4, MOV, M4V) from its movie
// box, wherever in the file it lies (portable).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/video_tracks.h"

namespace tagclip::imaging {
namespace {

constexpr Endian kBig = Endian::kBig;
// No container holds more boxes than this at one level, empty ones included.
constexpr int kMostBoxes = 4096;
// Sample durations summed at most; a longer table leaves the header's length.
constexpr std::uint32_t kMostDurationRuns = 32768;

using Type = std::array<char, 4>;
constexpr Type T(const char (&s)[5]) { return {s[0], s[1], s[2], s[3]}; }

struct Box {
  Type type{};
  std::uint64_t body = 0;  // offset of the contents
  std::uint64_t end = 0;
};

// The boxes of [begin, end) one by one; stops at the end, at a box that does
// not fit, or after kMostBoxes.
class Boxes {
 public:
  Boxes(ByteReader& reader, std::uint64_t begin, std::uint64_t end)
      : reader_(reader), at_(begin), end_(end) {}
  std::optional<Box> Next() {
    if (at_ >= end_ || end_ - at_ < 8 || ++count_ > kMostBoxes) return {};
    unsigned char head[16];
    if (!reader_.Read(at_, head, 8)) return {};
    Box box;
    std::memcpy(box.type.data(), head + 4, 4);
    std::uint64_t size =
        std::uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
    std::uint64_t header = 8;
    if (size == 1) {
      auto large = reader_.U64(at_ + 8, kBig);
      if (!large) return {};
      size = *large;
      header = 16;
    } else if (size == 0) {
      size = end_ - at_;  // to the end of what holds it
    }
    if (size < header || size > end_ - at_) {
      broken_ = true;
      return {};
    }
    box.body = at_ + header;
    box.end = at_ + size;
    at_ = box.end;
    return box;
  }
  // The last box ran past what holds it.
  bool broken() const { return broken_; }

 private:
  ByteReader& reader_;
  std::uint64_t at_;
  std::uint64_t end_;
  int count_ = 0;
  bool broken_ = false;
};

std::optional<Box> Child(ByteReader& reader, const Box& parent, Type type,
                         std::uint64_t skip = 0) {
  Boxes boxes(reader, parent.body + skip, parent.end);
  while (auto box = boxes.Next()) {
    if (box->type == type) return box;
  }
  return {};
}

// Up to kWindow bytes of a box's contents from `from`.
std::vector<std::uint8_t> Contents(ByteReader& reader, const Box& box,
                                   std::uint64_t from = 0) {
  if (box.body + from >= box.end) return {};
  std::uint64_t n =
      std::min<std::uint64_t>(box.end - box.body - from, ByteReader::kWindow);
  std::vector<std::uint8_t> bytes(n);
  if (!reader.Read(box.body + from, bytes.data(), n)) return {};
  return bytes;
}

struct Track {
  Box trak, tkhd, mdhd, stbl;
  Type handler{};
};

std::optional<Track> ReadTrack(ByteReader& reader, const Box& trak) {
  Track track{trak, {}, {}, {}, {}};
  auto tkhd = Child(reader, trak, T("tkhd"));
  auto mdia = Child(reader, trak, T("mdia"));
  if (!tkhd || !mdia) return {};
  auto mdhd = Child(reader, *mdia, T("mdhd"));
  auto hdlr = Child(reader, *mdia, T("hdlr"));
  auto minf = Child(reader, *mdia, T("minf"));
  if (!mdhd || !hdlr || !minf) return {};
  auto stbl = Child(reader, *minf, T("stbl"));
  if (!stbl || !reader.Read(hdlr->body + 8, track.handler.data(), 4)) {
    return {};
  }
  track.tkhd = *tkhd;
  track.mdhd = *mdhd;
  track.stbl = *stbl;
  return track;
}

// Big-endian fields of a full box, by version.
std::optional<std::uint64_t> Field(ByteReader& reader, std::uint64_t at,
                                   bool wide) {
  if (wide) return reader.U64(at, kBig);
  auto narrow = reader.U32(at, kBig);
  if (!narrow) return {};
  return *narrow;
}

// The track's length in seconds as the browser reports it.
std::optional<double> TrackLength(ByteReader& reader, const Track& track,
                                  std::uint32_t movie_scale) {
  auto version = reader.U8(track.mdhd.body);
  if (!version) return {};
  bool wide = *version == 1;
  auto scale = reader.U32(track.mdhd.body + (wide ? 20 : 12), kBig);
  auto length = Field(reader, track.mdhd.body + (wide ? 24 : 16), wide);
  if (!scale || !length || *scale == 0) return {};
  std::optional<std::uint64_t> summed;
  std::uint64_t last = 0;
  if (auto stts = Child(reader, track.stbl, T("stts"))) {
    auto runs = reader.U32(stts->body + 4, kBig);
    if (runs && *runs <= kMostDurationRuns &&
        stts->body + 8 + std::uint64_t{*runs} * 8 <= stts->end) {
      std::uint64_t sum = 0;
      bool whole = true;
      for (std::uint32_t i = 0; i < *runs && whole; ++i) {
        auto count = reader.U32(stts->body + 8 + i * 8ull, kBig);
        auto delta = reader.U32(stts->body + 12 + i * 8ull, kBig);
        whole = count && delta;
        if (whole && *count) {
          sum += std::uint64_t{*count} * *delta;
          last = *delta;
        }
      }
      if (whole) summed = sum;
    }
  }
  std::uint64_t media = *length;
  if (summed) media = *length == 0 ? *summed - last : std::min(media, *summed);
  double seconds = static_cast<double>(media) / *scale;
  // An edit list that ends before the media shortens it.
  if (auto edts = Child(reader, track.trak, T("edts")); edts && movie_scale) {
    if (auto elst = Child(reader, *edts, T("elst"))) {
      auto elst_version = reader.U8(elst->body);
      auto edits = reader.U32(elst->body + 4, kBig);
      if (elst_version && edits && *edits > 0 && *edits <= 64) {
        bool edit_wide = *elst_version == 1;
        std::uint64_t entry = edit_wide ? 20 : 12;
        std::uint64_t total = 0;
        bool whole = elst->body + 8 + *edits * entry <= elst->end;
        for (std::uint32_t i = 0; i < *edits && whole; ++i) {
          auto segment = Field(reader, elst->body + 8 + i * entry, edit_wide);
          whole = segment.has_value() && *segment < (1ull << 53);
          if (whole) total += *segment;
        }
        double edited = static_cast<double>(total) / movie_scale;
        if (whole && total > 0 && edited < seconds) seconds = edited;
      }
    }
  }
  // Reported to the microsecond.
  return std::round(seconds * 1e6) / 1e6;
}

// The first sample's first bytes, when it lies wholly inside the file.
std::optional<std::vector<std::uint8_t>> FirstSample(ByteReader& reader,
                                                     const Track& track) {
  std::optional<std::uint64_t> chunk;
  if (auto stco = Child(reader, track.stbl, T("stco"))) {
    if (auto count = reader.U32(stco->body + 4, kBig); count && *count) {
      if (auto at = reader.U32(stco->body + 8, kBig)) chunk = *at;
    }
  } else if (auto co64 = Child(reader, track.stbl, T("co64"))) {
    if (auto count = reader.U32(co64->body + 4, kBig); count && *count) {
      chunk = reader.U64(co64->body + 8, kBig);
    }
  }
  auto stsz = Child(reader, track.stbl, T("stsz"));
  if (!chunk || !stsz) return {};
  auto size = reader.U32(stsz->body + 4, kBig);
  if (size && *size == 0) size = reader.U32(stsz->body + 12, kBig);
  if (!size || *size == 0) return {};
  if (auto file = reader.FileSize();
      file && (*chunk > *file || *size > *file - *chunk)) {
    return {};
  }
  std::vector<std::uint8_t> bytes(
      std::min<std::size_t>(*size, ByteReader::kWindow));
  if (!reader.Read(*chunk, bytes.data(), bytes.size())) return {};
  return bytes;
}

// The frame size and pixel aspect of a visual sample entry; none for a codec
// the browser does not decode.
std::optional<CodedSize> EntrySize(ByteReader& reader, const Track& track,
                                   double& pixel_aspect) {
  auto stsd = Child(reader, track.stbl, T("stsd"));
  if (!stsd) return {};
  Boxes entries(reader, stsd->body + 8, stsd->end);
  auto entry = entries.Next();
  if (!entry) return {};
  auto width = reader.U16(entry->body + 24, kBig);
  auto height = reader.U16(entry->body + 26, kBig);
  if (!width || !height || *width == 0 || *height == 0) return {};
  Box boxes{entry->type, entry->body + 78, entry->end};
  if (entry->body + 78 > entry->end) return {};
  if (auto pasp = Child(reader, boxes, T("pasp"))) {
    auto h = reader.U32(pasp->body, kBig);
    auto v = reader.U32(pasp->body + 4, kBig);
    if (h && v && *h && *v) pixel_aspect = static_cast<double>(*h) / *v;
  }
  auto config = [&](Type type) -> std::vector<std::uint8_t> {
    auto box = Child(reader, boxes, type);
    return box ? Contents(reader, *box) : std::vector<std::uint8_t>{};
  };
  const Type& codec = entry->type;
  if (codec == T("avc1") || codec == T("avc3")) {
    auto bytes = config(T("avcC"));
    return AvcConfigSize(bytes.data(), bytes.size());
  }
  if (codec == T("hvc1") || codec == T("hev1")) {
    auto bytes = config(T("hvcC"));
    return HevcConfigSize(bytes.data(), bytes.size());
  }
  if (codec == T("av01")) {
    auto bytes = config(T("av1C"));
    if (bytes.size() > 4) {
      if (auto size = Av1ObusSize(bytes.data() + 4, bytes.size() - 4)) {
        return size;
      }
    }
    auto sample = FirstSample(reader, track);
    if (!sample) return {};
    return Av1ObusSize(sample->data(), sample->size());
  }
  if (codec == T("vp09") || codec == T("vp08")) {
    auto sample = FirstSample(reader, track);
    if (!sample) return {};
    return codec == T("vp09") ? Vp9FrameSize(sample->data(), sample->size())
                              : Vp8FrameSize(sample->data(), sample->size());
  }
  return {};
}

// Whether the track header's matrix turns the picture by a quarter: its
// first row leans more to the second axis than to the first.
bool QuarterTurn(ByteReader& reader, const Track& track) {
  auto version = reader.U8(track.tkhd.body);
  if (!version) return false;
  std::uint64_t matrix = track.tkhd.body + (*version == 1 ? 52 : 40);
  auto a = reader.U32(matrix, kBig);
  auto b = reader.U32(matrix + 4, kBig);
  if (!a || !b) return false;
  auto magnitude = [](std::uint32_t v) {
    return std::abs(static_cast<double>(static_cast<std::int32_t>(v)));
  };
  return magnitude(*b) > magnitude(*a);
}

bool StartsIsoMedia(ByteReader& reader) {
  Type type{};
  if (!reader.Read(4, type.data(), 4)) return false;
  for (Type known : {T("ftyp"), T("moov"), T("mdat"), T("free"), T("skip"),
                     T("wide"), T("pnot")}) {
    if (type == known) return true;
  }
  return false;
}

}  // namespace

std::optional<TrackFacts> ReadIsoMedia(ByteReader& reader) {
  if (!StartsIsoMedia(reader)) return {};
  TrackFacts facts;
  // A length the system cannot tell: the boxes end where a read fails.
  std::uint64_t file_end = reader.FileSize().value_or(~std::uint64_t{0});
  Boxes top(reader, 0, file_end);
  std::optional<Box> moov;
  while (auto box = top.Next()) {
    if (box->type == T("moov")) {
      moov = box;
      break;
    }
  }
  // A movie box cut short (its last byte cannot be read) plays nothing.
  if (!moov || !reader.U8(moov->end - 1)) return facts;
  std::uint32_t movie_scale = 0;
  if (auto mvhd = Child(reader, *moov, T("mvhd"))) {
    auto version = reader.U8(mvhd->body);
    auto scale = reader.U32(mvhd->body + (version == 1 ? 20 : 12), kBig);
    if (version && scale) movie_scale = *scale;
  }
  // Of several video tracks the browser plays the one of the lowest ID.
  std::optional<Track> video, audio;
  std::uint32_t video_id = 0;
  Boxes traks(reader, moov->body, moov->end);
  while (auto box = traks.Next()) {
    if (box->type != T("trak")) continue;
    auto track = ReadTrack(reader, *box);
    if (!track) continue;
    auto version = reader.U8(track->tkhd.body);
    auto id = reader.U32(track->tkhd.body + (version == 1 ? 20 : 12), kBig);
    if (!version || !id) continue;
    if (track->handler == T("vide") && (!video || *id < video_id)) {
      video = track;
      video_id = *id;
    }
    if (track->handler == T("soun") && !audio) audio = track;
  }
  if (traks.broken()) return facts;
  if (!video) {
    if (audio) facts.duration = TrackLength(reader, *audio, movie_scale);
    return facts;
  }
  facts.coded = EntrySize(reader, *video, facts.pixel_aspect);
  if (!facts.coded) return facts;
  facts.quarter_turn = QuarterTurn(reader, *video);
  facts.duration = TrackLength(reader, *video, movie_scale);
  return facts;
}

}  // namespace tagclip::imaging
