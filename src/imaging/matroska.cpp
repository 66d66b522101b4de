// The video track of a Matroska or WebM file from its segment's header
// elements and first blocks (portable).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/video_tracks.h"

namespace tagclip::imaging {
namespace {

// The IDs stand here with their marker bits, as Vint returns them when it keeps the marker. The
// leading bits of the first byte give the length: 0xA3 starts with a set bit and is one byte,
// 0x1A45DFA3 starts with 0001 and is four.
constexpr std::uint32_t kEbml = 0x1A45DFA3, kDocType = 0x4282,
                        kSegment = 0x18538067, kInfo = 0x1549A966,
                        kTimecodeScale = 0x2AD7B1, kDuration = 0x4489,
                        kTracks = 0x1654AE6B, kTrackEntry = 0xAE,
                        kTrackNumber = 0xD7, kTrackType = 0x83, kCodecId = 0x86,
                        kCodecPrivate = 0x63A2, kVideo = 0xE0,
                        kPixelWidth = 0xB0, kPixelHeight = 0xBA,
                        kCropBottom = 0x54AA, kCropTop = 0x54BB,
                        kCropLeft = 0x54CC, kCropRight = 0x54DD,
                        kDisplayWidth = 0x54B0, kDisplayHeight = 0x54BA,
                        kStereoMode = 0x53B8, kCluster = 0x1F43B675,
                        kSimpleBlock = 0xA3, kBlockGroup = 0xA0, kBlock = 0xA1,
                        kTimecode = 0xE7;
// Elements looked at in one master at most, and clusters searched for the
// video track's first frame.
constexpr int kMostElements = 4096;
constexpr int kMostClusters = 8;

// Offsets are absolute in the file and `end` is one past the last byte. Next keeps `end` within
// the parent, so `end - body` does not wrap.
struct Element {
  std::uint32_t id = 0;
  std::uint64_t body = 0;
  std::uint64_t end = 0;
  bool sized = true;  // false: of unknown size, up to the end of its parent
};

// A variable-length number of one to eight bytes at `at`, its marker bit
// kept (an ID) or dropped (a size); sets `length`.
std::optional<std::uint64_t> Vint(ByteReader& reader, std::uint64_t at,
                                  bool keep_marker, int& length,
                                  bool& all_ones) {
  auto first = reader.U8(at);
  // A first byte of zero has no marker bit; refusing it here is also what lets the loop below end.
  if (!first || *first == 0) return {};
  length = 1;
  while (!(*first & (0x80 >> (length - 1)))) ++length;
  // With the bytes 0x42 0x82 the length is 2: kept, the value is 0x4282; dropped, 0x42 & 0x3F
  // leaves 2 and the value is 0x0282, or 642.
  std::uint64_t value = keep_marker ? *first : *first & (0xFF >> length);
  // In an eight-byte number the first byte is all marker and no value, so this compares 0 with 0
  // and the seven bytes that follow decide.
  bool ones = value == (0xFFu >> length);
  for (int i = 1; i < length; ++i) {
    auto byte = reader.U8(at + i);
    if (!byte) return {};
    value = value << 8 | *byte;
    ones = ones && *byte == 0xFF;
  }
  // A size with all its value bits set means an unknown size; in an ID the pattern has no such
  // meaning.
  all_ones = ones && !keep_marker;
  return value;
}

// Walks the elements lying side by side between two offsets. Each walker keeps its own position
// and reads by absolute offset, so nested walkers can share one reader. A sized element is stepped
// over whole; after one of unknown size the walk goes on at its body, so its children come out as
// if they were its siblings.
class Elements {
 public:
  Elements(ByteReader& reader, std::uint64_t begin, std::uint64_t end)
      : reader_(reader), at_(begin), end_(end) {}
  std::optional<Element> Next() {
    // The element past the limit is refused without moving `at_`, so finished() stays false and a
    // caller can tell this from a walk that reached the end.
    if (at_ >= end_ || ++count_ > kMostElements) return {};
    int id_length = 0, size_length = 0;
    bool unused = false, unknown = false;
    auto id = Vint(reader_, at_, true, id_length, unused);
    // Element::id has 32 bits, so a longer ID would lose its top bytes.
    if (!id || id_length > 4) return {};
    auto size = Vint(reader_, at_ + id_length, false, size_length, unknown);
    if (!size) return {};
    Element element;
    element.id = static_cast<std::uint32_t>(*id);
    element.body = at_ + id_length + size_length;
    // A header may end exactly at `end_`, which is an empty element. Past this test `end_ -
    // element.body` cannot wrap, and the size is compared with that room because adding it to the
    // offset could overflow.
    if (element.body > end_) return {};
    if (unknown) {
      element.sized = false;
      element.end = end_;
    } else if (*size > end_ - element.body) {
      // Ends past what holds it: what is there may still be read.
      cut_ = true;
      element.end = end_;
    } else {
      element.end = element.body + *size;
    }
    // An element cut short still counts as sized, so the walk jumps to `end_` and finished() turns
    // true; cut() is what tells the two cases apart.
    at_ = element.sized ? element.end : element.body;
    return element;
  }
  // The next element starts inside the last one (of unknown size).
  void Enter(const Element& element) { at_ = element.body; }
  bool cut() const { return cut_; }
  // Every element up to the end was read.
  bool finished() const { return at_ >= end_; }

 private:
  ByteReader& reader_;
  std::uint64_t at_;
  std::uint64_t end_;
  int count_ = 0;
  bool cut_ = false;
};

// Reads the whole body as a big-endian number: 0x0F 0x42 0x40 gives 1,000,000. An empty body is 0,
// while one of more than eight bytes, or one that cannot be read, gives none.
std::optional<std::uint64_t> Unsigned(ByteReader& reader, const Element& e) {
  std::uint64_t n = e.end - e.body;
  if (n == 0) return 0;
  if (n > 8) return {};
  auto value = [&]() -> std::optional<std::uint64_t> {
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      auto byte = reader.U8(e.body + i);
      if (!byte) return {};
      v = v << 8 | *byte;
    }
    return v;
  }();
  return value;
}

// The bits are first put together as an integer, then copied into the floating-point type, so the
// host's byte order does not matter: 0x447A0000 becomes 1000. A body that is not four or eight
// bytes long, an empty one included, gives none.
std::optional<double> Float(ByteReader& reader, const Element& e) {
  auto bits = Unsigned(reader, e);
  if (!bits) return {};
  if (e.end - e.body == 4) {
    auto narrow = static_cast<std::uint32_t>(*bits);
    float f;
    std::memcpy(&f, &narrow, 4);
    return f;
  }
  if (e.end - e.body == 8) {
    double d;
    std::memcpy(&d, &*bits, 8);
    return d;
  }
  return {};
}

// Long bodies are clipped to the reader's window, so a big frame yields its start alone. A failed
// read and an empty body both give an empty vector.
std::vector<std::uint8_t> Bytes(ByteReader& reader, const Element& e) {
  std::uint64_t n =
      std::min<std::uint64_t>(e.end - e.body, ByteReader::kWindow);
  std::vector<std::uint8_t> bytes(n);
  if (!reader.Read(e.body, bytes.data(), n)) return {};
  return bytes;
}

// Zero pixel sizes mean that none were stated; ReadMatroska then gives no picture size. The
// display sizes stay unset unless the file states a value other than zero.
struct VideoTrack {
  std::uint64_t number = 0;
  std::string codec;
  std::vector<std::uint8_t> config;
  std::uint64_t pixel_width = 0, pixel_height = 0;
  std::uint64_t crop[4] = {0, 0, 0, 0};  // bottom, top, left, right
  std::optional<std::uint64_t> display_width, display_height;
  std::uint64_t stereo_mode = 0;
};

// The fields may come in any order, so the video element is remembered and read once the whole
// entry has been walked. Where a field is repeated, the last one counts.
std::optional<VideoTrack> ReadVideoTrack(ByteReader& reader,
                                         const Element& entry) {
  VideoTrack track;
  std::optional<std::uint64_t> type;
  std::optional<Element> video;
  Elements fields(reader, entry.body, entry.end);
  while (auto e = fields.Next()) {
    if (e->id == kTrackNumber) track.number = Unsigned(reader, *e).value_or(0);
    if (e->id == kTrackType) type = Unsigned(reader, *e);
    if (e->id == kCodecId) {
      auto bytes = Bytes(reader, *e);
      track.codec.assign(bytes.begin(), bytes.end());
      // Text may be padded with zero bytes; cutting at the first one makes "V_VP9" followed by
      // zeros equal to the plain name ReadMatroska compares with.
      track.codec.resize(track.codec.find('\0') == std::string::npos
                             ? track.codec.size()
                             : track.codec.find('\0'));
    }
    if (e->id == kCodecPrivate) track.config = Bytes(reader, *e);
    if (e->id == kVideo) video = e;
  }
  // An unset type also differs from 1, so an entry without a readable type is passed over like one
  // of another kind.
  if (type != 1 || !video) return {};
  Elements fields_of_video(reader, video->body, video->end);
  while (auto e = fields_of_video.Next()) {
    // Children are read as numbers before their ID is looked at; one too long to be a number is
    // skipped here.
    auto value = Unsigned(reader, *e);
    if (!value) continue;
    switch (e->id) {
      case kPixelWidth:
        track.pixel_width = *value;
        break;
      case kPixelHeight:
        track.pixel_height = *value;
        break;
      case kCropBottom:
        track.crop[0] = *value;
        break;
      case kCropTop:
        track.crop[1] = *value;
        break;
      case kCropLeft:
        track.crop[2] = *value;
        break;
      case kCropRight:
        track.crop[3] = *value;
        break;
      case kDisplayWidth:
        // Zero counts as not stated, so the cropped pixel size stays the default.
        if (*value) track.display_width = *value;
        break;
      case kDisplayHeight:
        if (*value) track.display_height = *value;
        break;
      case kStereoMode:
        track.stereo_mode = *value;
        break;
      default:
        break;
    }
  }
  return track;
}

// The frame data of the first block of track `number` in a cluster.
std::optional<std::vector<std::uint8_t>> FirstFrame(ByteReader& reader,
                                                    const Element& cluster,
                                                    std::uint64_t number) {
  Elements children(reader, cluster.body, cluster.end);
  while (auto e = children.Next()) {
    // A cluster of unknown size reaches to the end of its parent, so these IDs mark where its own
    // content stops. Without this, blocks of a later cluster would be taken for its own.
    if (e->id == kCluster || e->id == kInfo || e->id == kTracks) break;
    if (e->id == kBlockGroup) {
      // Going into the group lets its block turn up in this same loop, and what follows the group
      // is still reached.
      children.Enter(*e);
      continue;
    }
    if (e->id != kSimpleBlock && e->id != kBlock) continue;
    int length = 0;
    bool unknown = false;
    auto track = Vint(reader, e->body, false, length, unknown);
    // A block starts with the track number, two bytes of time and one of flags. For track 1
    // written as 0x81 the length is 1, so the flags are at body + 3 and the frame starts at body +
    // 4.
    auto flags = reader.U8(e->body + length + 2);
    if (!track || !flags) return {};
    if (*track != number) continue;
    if (*flags & 0x06) return {};  // laced frames: not a video's way
    Element frame{kBlock, e->body + length + 3, e->end, true};
    if (frame.body >= frame.end) return {};
    return Bytes(reader, frame);
  }
  return {};
}

// Where the blocks of a segment without a stated duration end: the latest
// timestamp of a block in its last cluster, which the browser reports as
// the length. None when the walk to the end does not fit the read budget.
class LastBlock {
 public:
  explicit LastBlock(ByteReader& reader) : reader_(reader) {}
  // One element of the segment, or of a cluster of unknown size.
  void See(const Element& e) {
    if (e.id == kCluster) {
      // Blocks met before the cluster's timestamp, or in a cluster without one, count from zero
      // and not from the cluster before.
      cluster_time_ = 0;
      if (e.sized) {
        // The walk steps over a sized cluster, so its range is noted for Latest. A later sized
        // cluster overwrites it, which spares reading the blocks of the earlier ones.
        skipped_ = true;
        skipped_body_ = e.body;
        skipped_end_ = e.end;
      }
    } else if (e.id == kTimecode) {
      cluster_time_ = Unsigned(reader_, e).value_or(0);
    } else if (e.id == kSimpleBlock || e.id == kBlock) {
      int length = 0;
      bool unknown = false;
      auto track = Vint(reader_, e.body, false, length, unknown);
      auto time = reader_.U16(e.body + length, Endian::kBig);
      // The bound leaves ample room for the signed sum below.
      if (!track || !time || cluster_time_ > (std::uint64_t{1} << 53)) return;
      // A block's time is a signed offset from its cluster's: with the cluster at 5000 and 0xFFF6
      // in the block, it is 5000 - 10 = 4990.
      std::int64_t at = static_cast<std::int64_t>(cluster_time_) +
                        static_cast<std::int16_t>(*time);
      // Blocks need not be stored in order of time, so the greatest is kept and not the last one
      // seen.
      latest_ = std::max(latest_.value_or(at), at);
    } else if (e.id == kBlockGroup) {
      Elements parts(reader_, e.body, e.end);
      while (auto part = parts.Next()) {
        if (part->id == kBlock) See(*part);
      }
    }
  }
  std::optional<std::int64_t> Latest() {
    if (skipped_) {
      // The last cluster was skipped by its size: its blocks are read now.
      skipped_ = false;
      // Times gathered during the walk are dropped, so the result comes from the remembered
      // cluster alone.
      latest_.reset();
      Elements children(reader_, skipped_body_, skipped_end_);
      while (auto e = children.Next()) See(*e);
      if (!children.finished()) return {};
    }
    return latest_;
  }

 private:
  ByteReader& reader_;
  bool skipped_ = false;
  std::uint64_t skipped_body_ = 0, skipped_end_ = 0;
  std::uint64_t cluster_time_ = 0;
  std::optional<std::int64_t> latest_;
};

// The result is in the file's ticks, like the stated duration, so ReadMatroska scales both alike.
// A segment with more than kMostElements elements at this level gives none, since a walk stopped
// early would report too short a length.
std::optional<std::int64_t> LastBlockTime(ByteReader& reader,
                                          const Element& segment) {
  LastBlock last(reader);
  Elements children(reader, segment.body, segment.end);
  while (auto e = children.Next()) {
    last.See(*e);
    // The elements of a cluster of unknown size follow at this level.
    if (e->id == kCluster && !e->sized) children.Enter(*e);
  }
  if (!children.finished()) return {};
  return last.Latest();
}

// Width and height multipliers of the display size for a stereo mode.
void StereoFactors(std::uint64_t mode, double& width, double& height) {
  // Other modes leave both factors untouched, so the caller must set them to 1 first.
  switch (mode) {
    case 1:
    case 8:
    case 9:
    case 11:
      width = 2;
      break;
    case 2:
    case 3:
    case 6:
    case 7:
      height = 2;
      break;
    default:
      break;
  }
}

bool StartsMatroska(ByteReader& reader, std::uint64_t& after_header) {
  // When the file's size is not known the end is the greatest offset, and a failed read ends the
  // walk instead.
  Elements top(reader, 0, reader.FileSize().value_or(~std::uint64_t{0}));
  auto header = top.Next();
  // A header of unknown size would reach to the end of the file and leave no place to look for the
  // segment.
  if (!header || header->id != kEbml || !header->sized) return false;
  Elements fields(reader, header->body, header->end);
  while (auto e = fields.Next()) {
    if (e->id != kDocType) continue;
    auto bytes = Bytes(reader, *e);
    std::string type(bytes.begin(), bytes.end());
    if (type.find('\0') != std::string::npos) type.resize(type.find('\0'));
    after_header = header->end;
    return type == "webm" || type == "matroska";
  }
  return false;
}

}  // namespace

// None means that the file is not of this container; empty facts mean that it is, but that nothing
// could be settled. The segment's children are walked until a frame of the first video track is
// found, then the size is taken from the codec's configuration, that frame or the stated pixels,
// in this order. A duration is given together with a size, or alone when there are tracks but no
// video.
std::optional<TrackFacts> ReadMatroska(ByteReader& reader) {
  std::uint64_t after_header = 0;
  if (!StartsMatroska(reader, after_header)) return {};
  TrackFacts facts;
  std::uint64_t file_end = reader.FileSize().value_or(~std::uint64_t{0});
  Elements top(reader, after_header, file_end);
  std::optional<Element> segment;
  while (auto e = top.Next()) {
    if (e->id == kSegment) {
      segment = e;
      break;
    }
  }
  if (!segment) return facts;
  // Nanoseconds in one tick, so a tick is a millisecond unless the file states another scale.
  std::uint64_t scale = 1000000;
  std::optional<double> duration;
  std::optional<VideoTrack> video;
  bool any_track = false, tracks_read = false;
  std::optional<std::vector<std::uint8_t>> frame;
  int clusters = 0;
  Elements children(reader, segment->body, segment->end);
  while (auto e = children.Next()) {
    if (e->id == kInfo) {
      Elements fields(reader, e->body, e->end);
      while (auto f = fields.Next()) {
        if (f->id == kTimecodeScale) {
          auto value = Unsigned(reader, *f);
          // A scale of zero would make every duration zero, so the default is kept.
          if (value && *value) scale = *value;
        }
        if (f->id == kDuration) duration = Float(reader, *f);
      }
    } else if (e->id == kTracks && !tracks_read) {
      tracks_read = true;
      // A track list that runs past its segment is not used, not even for a duration; the same
      // holds below for an entry that runs past the list.
      if (children.cut()) return facts;
      Elements entries(reader, e->body, e->end);
      while (auto entry = entries.Next()) {
        if (entry->id != kTrackEntry) continue;
        // Set for tracks of other kinds too, so that a file without video can still report its
        // duration.
        any_track = true;
        if (auto track = ReadVideoTrack(reader, *entry)) {
          video = track;
          break;
        }
      }
      if (entries.cut()) return facts;
    } else if (e->id == kCluster) {
      // Clusters ahead of the track list are neither searched nor counted. Once the list is read,
      // the first cluster ends the walk if there is no video track; otherwise the ninth does.
      if (tracks_read && (!video || ++clusters > kMostClusters)) break;
      if (video) frame = FirstFrame(reader, *e, video->number);
      if (frame) break;
      // A cluster of unknown size holds the rest: its end is not known.
      if (!e->sized) break;
    }
  }
  if (!any_track) return facts;
  if (!duration) {
    if (auto last = LastBlockTime(reader, *segment); last && *last > 0) {
      duration = static_cast<double>(*last);
    }
  }
  // 5000 ticks at the default scale are 5000 * 1,000,000 / 1e9 = 5 seconds.
  double seconds = duration ? *duration * static_cast<double>(scale) / 1e9 : 0;
  // Written as a negation so that a NaN read from the file, which fails both comparisons, is
  // dropped as well.
  if (!(seconds > 0 && seconds < 1e15)) duration.reset();
  auto length = duration
                    ? std::optional<double>(std::round(seconds * 1e6) / 1e6)
                    : std::nullopt;
  if (!video) {
    facts.duration = length;
    return facts;
  }
  const std::string& codec = video->codec;
  const std::vector<std::uint8_t>& config = video->config;
  std::optional<CodedSize> coded;
  bool by_frame = codec == "V_VP8" || codec == "V_VP9" || codec == "V_AV1";
  if (codec == "V_MPEG4/ISO/AVC") {
    coded = AvcConfigSize(config.data(), config.size());
  } else if (codec == "V_MPEGH/ISO/HEVC") {
    coded = HevcConfigSize(config.data(), config.size());
  } else if (codec == "V_AV1" && config.size() > 4) {
    // The first four bytes of this configuration come before the OBUs and are skipped.
    coded = Av1ObusSize(config.data() + 4, config.size() - 4);
  }
  if (!coded && by_frame && frame) {
    if (codec == "V_VP8") coded = Vp8FrameSize(frame->data(), frame->size());
    if (codec == "V_VP9") coded = Vp9FrameSize(frame->data(), frame->size());
    if (codec == "V_AV1") coded = Av1ObusSize(frame->data(), frame->size());
  }
  // Before its first frame is read the browser takes the stated pixel size.
  if (!coded && by_frame && !frame && video->pixel_width &&
      video->pixel_height && video->pixel_width <= 0xFFFFFFFF &&
      video->pixel_height <= 0xFFFFFFFF) {
    // The limits tested above keep these casts from losing high bits. A frame that was found but
    // gave no size does not lead here, and the facts then stay empty.
    coded = CodedSize{static_cast<std::uint32_t>(video->pixel_width),
                      static_cast<std::uint32_t>(video->pixel_height)};
  }
  if (!coded || !video->pixel_width || !video->pixel_height) return facts;
  // The pixel aspect: the display size (the cropped pixel size unless
  // stated, widened or heightened for stereo) over the cropped pixel size;
  // the bitstream's where the container states none.
  double width = static_cast<double>(video->pixel_width) -
                 static_cast<double>(video->crop[2]) -
                 static_cast<double>(video->crop[3]);
  // The subtraction is done in floating point, so crops larger than the picture give a negative
  // size, which the next test refuses, where unsigned numbers would wrap to a huge one.
  double height = static_cast<double>(video->pixel_height) -
                  static_cast<double>(video->crop[0]) -
                  static_cast<double>(video->crop[1]);
  if (width <= 0 || height <= 0) return facts;
  double display_width =
      video->display_width ? static_cast<double>(*video->display_width) : width;
  double display_height = video->display_height
                              ? static_cast<double>(*video->display_height)
                              : height;
  // These must start at 1, as StereoFactors sets at most one of them.
  double wide = 1, high = 1;
  StereoFactors(video->stereo_mode, wide, high);
  bool stated =
      video->display_width || video->display_height || wide != 1 || high != 1;
  // For 1440 by 1080 pixels shown at 1920 by 1080 without cropping this is 1920 * 1080 / (1080 *
  // 1440), about 1.333. With no display size stated and the width doubled for stereo it is 2.
  facts.pixel_aspect =
      !stated && coded->pixel_aspect
          ? coded->pixel_aspect
          : (display_width * wide * height) / (display_height * high * width);
  facts.coded = coded;
  facts.duration = length;
  return facts;
}

}  // namespace tagclip::imaging
