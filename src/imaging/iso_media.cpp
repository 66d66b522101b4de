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
  // Every box up to the end was read.
  bool finished() const { return at_ >= end_; }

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
  std::uint32_t id = 0;
};

std::optional<Track> ReadTrack(ByteReader& reader, const Box& trak) {
  Track track{trak, {}, {}, {}, {}, 0};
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

// The sample durations of a track: their sum, the last one, and where the
// table is; none for a table longer than kMostDurationRuns or damaged.
struct SampleTimes {
  std::uint64_t sum = 0, last = 0;
  Box stts;
  std::uint32_t runs = 0;
};

std::optional<SampleTimes> ReadSampleTimes(ByteReader& reader,
                                           const Track& track) {
  auto stts = Child(reader, track.stbl, T("stts"));
  if (!stts) return {};
  auto runs = reader.U32(stts->body + 4, kBig);
  if (!runs || *runs > kMostDurationRuns ||
      stts->body + 8 + std::uint64_t{*runs} * 8 > stts->end) {
    return {};
  }
  SampleTimes times{0, 0, *stts, *runs};
  for (std::uint32_t i = 0; i < *runs; ++i) {
    auto count = reader.U32(stts->body + 8 + i * 8ull, kBig);
    auto delta = reader.U32(stts->body + 12 + i * 8ull, kBig);
    if (!count || !delta) return {};
    // No real track is this long; a sum that could overflow is damage.
    constexpr std::uint64_t kLongest = std::uint64_t{1} << 62;
    if (*count && *delta > (kLongest - times.sum) / *count) return {};
    if (*count) {
      times.sum += std::uint64_t{*count} * *delta;
      times.last = *delta;
    }
  }
  return times;
}

// How many of the last samples are looked at for the latest presentation
// time: more than any decoder reorders.
constexpr std::size_t kReorderedSamples = 32;

// The latest presentation time among the last samples (their decoding times
// plus the composition offsets), when the track has composition offsets.
std::optional<std::int64_t> LatestPresentation(ByteReader& reader,
                                               const Track& track,
                                               const SampleTimes& times) {
  auto ctts = Child(reader, track.stbl, T("ctts"));
  if (!ctts) return {};
  auto version = reader.U8(ctts->body);
  auto runs = reader.U32(ctts->body + 4, kBig);
  if (!version || !runs || ctts->body + 8 + *runs * 8ull > ctts->end) {
    return {};
  }
  // Decoding times from the last sample backwards.
  std::vector<std::int64_t> decoding;
  std::int64_t end = static_cast<std::int64_t>(times.sum);
  for (std::uint32_t i = times.runs;
       i-- > 0 && decoding.size() < kReorderedSamples;) {
    auto count = reader.U32(times.stts.body + 8 + i * 8ull, kBig);
    auto delta = reader.U32(times.stts.body + 12 + i * 8ull, kBig);
    if (!count || !delta) return {};
    for (std::uint32_t j = 0; j < *count && decoding.size() < kReorderedSamples;
         ++j) {
      end -= *delta;
      decoding.push_back(end);
    }
  }
  std::optional<std::int64_t> latest;
  std::size_t sample = 0;
  for (std::uint32_t i = *runs; i-- > 0 && sample < decoding.size();) {
    auto count = reader.U32(ctts->body + 8 + i * 8ull, kBig);
    auto offset = reader.U32(ctts->body + 12 + i * 8ull, kBig);
    if (!count || !offset) return {};
    std::int64_t shift = *version == 1 ? static_cast<std::int32_t>(*offset)
                                       : static_cast<std::int64_t>(*offset);
    for (std::uint32_t j = 0; j < *count && sample < decoding.size(); ++j) {
      std::int64_t at = decoding[sample++] + shift;
      latest = std::max(latest.value_or(at), at);
    }
  }
  return latest;
}

// An edit list: the length of its edits in the movie's time scale.
struct Edits {
  std::uint64_t length = 0;
};

std::optional<Edits> ReadEdits(ByteReader& reader, const Track& track) {
  auto edts = Child(reader, track.trak, T("edts"));
  auto elst = edts ? Child(reader, *edts, T("elst")) : std::nullopt;
  if (!elst) return {};
  auto version = reader.U8(elst->body);
  auto count = reader.U32(elst->body + 4, kBig);
  if (!version || !count || *count == 0 || *count > 64) return {};
  bool wide = *version == 1;
  std::uint64_t entry = wide ? 20 : 12;
  if (elst->body + 8 + *count * entry > elst->end) return {};
  Edits edits;
  for (std::uint32_t i = 0; i < *count; ++i) {
    std::uint64_t at = elst->body + 8 + i * entry;
    auto segment = Field(reader, at, wide);
    if (!segment || *segment >= (1ull << 53)) return {};
    edits.length += *segment;
  }
  return edits;
}

// The track's length in seconds as the browser reports it.
std::optional<double> TrackLength(ByteReader& reader, const Track& track,
                                  std::uint32_t movie_scale,
                                  std::optional<std::uint64_t> fragments_end) {
  auto version = reader.U8(track.mdhd.body);
  if (!version) return {};
  bool wide = *version == 1;
  auto scale = reader.U32(track.mdhd.body + (wide ? 20 : 12), kBig);
  auto length = Field(reader, track.mdhd.body + (wide ? 24 : 16), wide);
  if (!scale || !length || *scale == 0) return {};
  std::optional<SampleTimes> times = ReadSampleTimes(reader, track);
  std::uint64_t media = *length;
  if (times) {
    media =
        *length == 0 ? times->sum - times->last : std::min(media, times->sum);
  }
  double seconds = static_cast<double>(media) / *scale;
  std::optional<Edits> edits = ReadEdits(reader, track);
  // An edit list that ends before the media shortens it.
  if (edits && movie_scale && edits->length > 0) {
    seconds =
        std::min(seconds, static_cast<double>(edits->length) / movie_scale);
  }
  // Without one, frames shown later than they are decoded may reach
  // beyond it.
  if (times && !edits) {
    if (auto latest = LatestPresentation(reader, track, *times)) {
      seconds = std::max(seconds, static_cast<double>(*latest) / *scale);
    }
  }
  // Movie fragments after the movie box go on where it ends; a length
  // without the fragments read would be too short.
  if (!fragments_end) return {};
  seconds = std::max(seconds, static_cast<double>(*fragments_end) / *scale);
  // Reported to the microsecond.
  return std::round(seconds * 1e6) / 1e6;
}

// Samples of one track run at most looked at; a longer run is damage.
constexpr std::uint32_t kMostRunSamples = 1 << 16;

// Where the movie fragments after the movie box end for track `id`, in its
// media time scale: the latest decoding time plus duration of a fragment's
// samples. 0 for a movie without fragments; none when walking them to the
// end of the file does not fit the read budget, or they are damaged.
std::optional<std::uint64_t> FragmentsEnd(ByteReader& reader, const Box& moov,
                                          std::uint64_t file_end,
                                          std::uint32_t id) {
  auto mvex = Child(reader, moov, T("mvex"));
  if (!mvex) return 0;
  std::uint32_t track_default = 0;
  Boxes extends(reader, mvex->body, mvex->end);
  while (auto trex = extends.Next()) {
    if (trex->type == T("trex") && reader.U32(trex->body + 4, kBig) == id) {
      track_default = reader.U32(trex->body + 12, kBig).value_or(0);
    }
  }
  std::optional<std::uint64_t> latest;
  std::uint64_t next = 0;  // where a fragment without a decoding time starts
  Boxes top(reader, moov.end, file_end);
  while (auto moof = top.Next()) {
    if (moof->type != T("moof")) continue;
    Boxes trafs(reader, moof->body, moof->end);
    while (auto traf = trafs.Next()) {
      if (traf->type != T("traf")) continue;
      auto tfhd = Child(reader, *traf, T("tfhd"));
      if (!tfhd) continue;
      auto flags = reader.U32(tfhd->body, kBig);
      if (!flags || reader.U32(tfhd->body + 4, kBig) != id) continue;
      std::uint64_t at = tfhd->body + 8;
      if (*flags & 0x1) at += 8;
      if (*flags & 0x2) at += 4;
      std::uint32_t fragment_default = track_default;
      if (*flags & 0x8) {
        fragment_default = reader.U32(at, kBig).value_or(0);
      }
      std::uint64_t start = next;
      if (auto tfdt = Child(reader, *traf, T("tfdt"))) {
        auto version = reader.U8(tfdt->body);
        if (!version) return {};
        auto base = Field(reader, tfdt->body + 4, *version == 1);
        if (!base || *base >= (1ull << 62)) return {};
        start = *base;
      }
      std::uint64_t end = start;
      Boxes runs(reader, traf->body, traf->end);
      while (auto trun = runs.Next()) {
        if (trun->type != T("trun")) continue;
        auto run_flags = reader.U32(trun->body, kBig);
        auto count = reader.U32(trun->body + 4, kBig);
        if (!run_flags || !count || *count > kMostRunSamples) return {};
        std::uint64_t sample = trun->body + 8;
        if (*run_flags & 0x1) sample += 4;
        if (*run_flags & 0x4) sample += 4;
        std::uint64_t stride = 0;
        for (std::uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u}) {
          if (*run_flags & bit) stride += 4;
        }
        if (!(*run_flags & 0x100)) {
          end += std::uint64_t{*count} * fragment_default;
          continue;
        }
        if (sample + stride * *count > trun->end) return {};
        for (std::uint32_t i = 0; i < *count; ++i) {
          auto duration = reader.U32(sample + i * stride, kBig);
          if (!duration) return {};
          end += *duration;
        }
      }
      if (end >= (1ull << 62)) return {};
      next = end;
      latest = std::max(latest.value_or(end), end);
    }
  }
  if (reader.FileSize() && !top.finished()) return {};
  return latest.value_or(0);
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
  // The sample entry's pixel aspect, else the bitstream's.
  pixel_aspect = 0;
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
  unsigned char head[8];
  if (!reader.Read(0, head, 8)) return false;
  Type type{};
  std::memcpy(type.data(), head + 4, 4);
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
    track->id = *id;
    if (track->handler == T("vide") && (!video || *id < video_id)) {
      video = track;
      video_id = *id;
    }
    if (track->handler == T("soun") && !audio) audio = track;
  }
  if (traks.broken()) return facts;
  if (!video) {
    if (audio) {
      facts.duration =
          TrackLength(reader, *audio, movie_scale,
                      FragmentsEnd(reader, *moov, file_end, audio->id));
    }
    return facts;
  }
  double stated_aspect = 0;
  facts.coded = EntrySize(reader, *video, stated_aspect);
  if (!facts.coded) return facts;
  facts.pixel_aspect = stated_aspect               ? stated_aspect
                       : facts.coded->pixel_aspect ? facts.coded->pixel_aspect
                                                   : 1;
  facts.quarter_turn = QuarterTurn(reader, *video);
  facts.duration =
      TrackLength(reader, *video, movie_scale,
                  FragmentsEnd(reader, *moov, file_end, video->id));
  return facts;
}

}  // namespace tagclip::imaging
