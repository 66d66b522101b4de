// The frame size a video codec's own headers state (portable).
#include "imaging/video_codecs.h"

#include <algorithm>
#include <vector>

namespace tagclip::imaging {
namespace {

// Reads bits most significant first; past the end every read fails and the
// reader stays failed.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t n) : data_(data), n_(n) {}
  // The first bit read lands in the highest of the `count` places: bits 1, 0, 1 give 5. Running
  // out returns 0 and sets the flag, so a parser can read on through a header and have failed()
  // asked once at the end.
  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= n_ * 8) {
        failed_ = true;
        return 0;
      }
      value = (value << 1) | ((data_[at_ / 8] >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return value;
  }
  bool Bit() { return Bits(1) != 0; }
  void Skip(std::size_t count) {
    if (count > n_ * 8 - at_) failed_ = true;
    at_ = failed_ ? n_ * 8 : at_ + count;
  }
  // Exp-Golomb code; more than 31 leading zeros is no valid value.
  std::uint32_t Ue() {
    int zeros = 0;
    while (!failed_ && !Bit()) {
      if (++zeros > 31) {
        failed_ = true;
        return 0;
      }
    }
    if (failed_) return 0;
    // The bits 00101 have two leading zeros; the 1 ends them and the last two bits give 1, so the
    // value is (4 - 1) + 1 = 4. With 31 zeros the largest value is 2^32 - 2, which still fits.
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 +
                                      Bits(zeros));
  }
  void Se() { Ue(); }
  bool failed() const { return failed_; }

 private:
  const std::uint8_t* data_;
  std::size_t n_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

// A NAL unit's payload without its emulation prevention bytes.
std::vector<std::uint8_t> Unescaped(const std::uint8_t* data, std::size_t n) {
  std::vector<std::uint8_t> out;
  out.reserve(n);
  int zeros = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // The bytes 00 00 03 01 come out as 00 00 01. The count starts again after a dropped byte, so
    // another 03 is dropped once two new zeros have passed.
    if (zeros >= 2 && data[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = data[i] == 0 ? zeros + 1 : 0;
    out.push_back(data[i]);
  }
  return out;
}

// The sizes come in as 64-bit numbers, so a crop larger than the frame arrives as zero or less and
// is refused instead of wrapping to a huge size. A failed reader gives none too, which covers the
// zeros its reads returned.
std::optional<CodedSize> Checked(const BitReader& bits, std::int64_t width,
                                 std::int64_t height) {
  if (bits.failed() || width <= 0 || height <= 0 || width > 0xFFFFFFFF ||
      height > 0xFFFFFFFF) {
    return std::nullopt;
  }
  return CodedSize{static_cast<std::uint32_t>(width),
                   static_cast<std::uint32_t>(height)};
}

// The list's values are not kept, but they must be followed, since they decide how many codes are
// present. Once `next` becomes 0 no further code is read for this list: from the starting 8, code
// 16 means -8 and ends the codes at once.
void SkipScalingList(BitReader& bits, int size) {
  std::int64_t last = 8, next = 8;
  for (int j = 0; j < size && !bits.failed(); ++j) {
    if (next != 0) {
      std::int64_t code = bits.Ue();
      // se(v): the signed value of the code.
      std::int64_t delta = code & 1 ? (code + 1) / 2 : -(code / 2);
      next = ((last + delta) % 256 + 256) % 256;
    }
    last = next == 0 ? last : next;
  }
}

// The size lies behind fields of variable length, so each one before it must be consumed in the
// standard's order; one bit too many or too few shifts all that follows.
std::optional<CodedSize> AvcSpsSize(const std::uint8_t* nal, std::size_t n) {
  if (n < 2 || (nal[0] & 0x1F) != 7) return std::nullopt;
  std::vector<std::uint8_t> rbsp = Unescaped(nal + 1, n - 1);
  BitReader bits(rbsp.data(), rbsp.size());
  std::uint32_t profile = bits.Bits(8);
  bits.Skip(16);  // constraint flags, level
  bits.Ue();      // seq_parameter_set_id
  // Profiles outside the list below do not carry this field, and 1 (4:2:0) holds for them.
  std::uint32_t chroma_format = 1;
  bool separate_planes = false;
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      chroma_format = bits.Ue();
      if (chroma_format > 3) return std::nullopt;
      if (chroma_format == 3) separate_planes = bits.Bit();
      bits.Ue();  // bit depths
      bits.Ue();
      bits.Skip(1);
      if (bits.Bit()) {
        // The first six lists have 16 entries and the others 64; 4:4:4 has four more of the large
        // ones.
        for (int i = 0; i < (chroma_format != 3 ? 8 : 12); ++i) {
          if (bits.Bit()) SkipScalingList(bits, i < 6 ? 16 : 64);
        }
      }
      break;
    default:
      break;
  }
  bits.Ue();  // log2_max_frame_num_minus4
  std::uint32_t poc_type = bits.Ue();
  if (poc_type == 0) {
    bits.Ue();
  } else if (poc_type == 1) {
    bits.Skip(1);
    bits.Se();
    bits.Se();
    std::uint32_t cycle = bits.Ue();
    if (cycle > 255) return std::nullopt;
    for (std::uint32_t i = 0; i < cycle; ++i) bits.Se();
  }
  bits.Ue();  // max_num_ref_frames
  bits.Skip(1);
  std::int64_t width_mbs = std::int64_t{bits.Ue()} + 1;
  std::int64_t height_units = std::int64_t{bits.Ue()} + 1;
  bool frame_mbs_only = bits.Bit();
  if (!frame_mbs_only) bits.Skip(1);
  bits.Skip(1);  // direct_8x8_inference_flag
  std::int64_t crop[4] = {0, 0, 0, 0};
  if (bits.Bit()) {
    for (auto& c : crop) c = bits.Ue();
  }
  // Crop offsets count in chroma samples, and in pairs of lines when the stream may hold fields.
  // For 1080 lines, 68 units of 16 make 1088, and a bottom crop of 4 times a unit_y of 2 takes 8
  // away. With fields, 34 * 16 * 2 is 1088 as well, and a crop of 2 times 4 does the same.
  std::uint32_t chroma_array = separate_planes ? 0 : chroma_format;
  std::int64_t unit_x = chroma_array == 1 || chroma_array == 2 ? 2 : 1;
  std::int64_t unit_y = (chroma_array == 1 ? 2 : 1) * (frame_mbs_only ? 1 : 2);
  auto size = Checked(bits, width_mbs * 16 - unit_x * (crop[0] + crop[1]),
                      height_units * 16 * (frame_mbs_only ? 1 : 2) -
                          unit_y * (crop[2] + crop[3]));
  // The sample aspect, by its index in the standard's table or given.
  if (size && bits.Bit() && bits.Bit()) {
    static constexpr std::uint8_t kAspects[][2] = {
        {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
        {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33},
        {160, 99}, {4, 3},   {3, 2},   {2, 1}};
    // The table starts at index 1, so index 2 is 12 / 11. Index 0, those from 17 to 254 and a
    // given ratio with a zero in it leave the aspect at 0.
    std::uint32_t index = bits.Bits(8);
    double aspect = 0;
    if (index >= 1 && index <= 16) {
      aspect =
          static_cast<double>(kAspects[index - 1][0]) / kAspects[index - 1][1];
    } else if (index == 255) {
      std::uint32_t across = bits.Bits(16), down = bits.Bits(16);
      if (across && down) aspect = static_cast<double>(across) / down;
    }
    // The size was checked before these bits were read, so a header cut off here loses its aspect
    // but not its size.
    if (!bits.failed()) size->pixel_aspect = aspect;
  }
  return size;
}

std::optional<CodedSize> HevcSpsSize(const std::uint8_t* nal, std::size_t n) {
  // The NAL header takes two bytes here, with the type in bits 1 to 6 of the first.
  if (n < 3 || ((nal[0] >> 1) & 0x3F) != 33) return std::nullopt;
  std::vector<std::uint8_t> rbsp = Unescaped(nal + 2, n - 2);
  BitReader bits(rbsp.data(), rbsp.size());
  bits.Skip(4);
  std::uint32_t sub_layers = bits.Bits(3);
  bits.Skip(1);
  bits.Skip(96);  // general profile, tier and level
  bool profile_present[8] = {}, level_present[8] = {};
  for (std::uint32_t i = 0; i < sub_layers; ++i) {
    profile_present[i] = bits.Bit();
    level_present[i] = bits.Bit();
  }
  // The flags are padded as if there were eight sub-layers: with 2 of them, 4 bits of flags and 12
  // skipped make 16. Without sub-layers there is neither.
  if (sub_layers > 0) bits.Skip(2 * (8 - sub_layers));
  for (std::uint32_t i = 0; i < sub_layers; ++i) {
    if (profile_present[i]) bits.Skip(88);
    if (level_present[i]) bits.Skip(8);
  }
  bits.Ue();  // sps_seq_parameter_set_id
  std::uint32_t chroma_format = bits.Ue();
  if (chroma_format > 3) return std::nullopt;
  if (chroma_format == 3 && bits.Bit()) chroma_format = 0;
  std::int64_t width = bits.Ue(), height = bits.Ue();
  std::int64_t window[4] = {0, 0, 0, 0};
  if (bits.Bit()) {
    for (auto& w : window) w = bits.Ue();
  }
  std::int64_t unit_x = chroma_format == 1 || chroma_format == 2 ? 2 : 1;
  std::int64_t unit_y = chroma_format == 1 ? 2 : 1;
  return Checked(bits, width - unit_x * (window[0] + window[1]),
                 height - unit_y * (window[2] + window[3]));
}

// A record's field of `bytes` bytes, big-endian; none past `n`.
std::optional<std::size_t> Field(const std::uint8_t* data, std::size_t n,
                                 std::size_t at, int bytes) {
  if (at + bytes > n) return std::nullopt;
  std::size_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | data[at + i];
  return value;
}

// A LEB128 number of AV1; none past `n` or beyond eight bytes.
std::optional<std::uint64_t> Leb128(const std::uint8_t* data, std::size_t n,
                                    std::size_t& at) {
  // Each byte gives seven bits, the lowest group first, and its top bit says that another follows:
  // 80 01 is 128. `at` ends up past the number.
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    if (at >= n) return std::nullopt;
    std::uint8_t byte = data[at++];
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if (!(byte & 0x80)) return value;
  }
  return std::nullopt;
}

std::optional<CodedSize> Av1SequenceSize(const std::uint8_t* data,
                                         std::size_t n) {
  BitReader bits(data, n);
  bits.Skip(3);  // seq_profile
  bits.Skip(1);  // still_picture
  if (bits.Bit()) {
    bits.Skip(5);  // reduced header: seq_level_idx
  } else {
    bool decoder_model = false;
    int delay_length = 0;
    if (bits.Bit()) {  // timing_info_present_flag
      bits.Skip(64);
      if (bits.Bit()) bits.Ue();  // equal_picture_interval (uvlc)
      decoder_model = bits.Bit();
      if (decoder_model) {
        // Kept for the operating points below: one with decoder model parameters holds two delays
        // of this many bits and one flag.
        delay_length = static_cast<int>(bits.Bits(5)) + 1;
        bits.Skip(32 + 5 + 5);
      }
    }
    bool display_delay = bits.Bit();
    std::uint32_t points = bits.Bits(5) + 1;
    for (std::uint32_t i = 0; i < points && !bits.failed(); ++i) {
      bits.Skip(12);
      if (bits.Bits(5) > 7) bits.Skip(1);
      if (decoder_model && bits.Bit()) bits.Skip(2 * delay_length + 1);
      if (display_delay && bits.Bit()) bits.Skip(4);
    }
  }
  // The bit lengths of both sizes come first, stored less one like the sizes themselves: a width
  // field of 11 bits holding 1919 means 1920.
  int width_bits = static_cast<int>(bits.Bits(4)) + 1;
  int height_bits = static_cast<int>(bits.Bits(4)) + 1;
  std::int64_t width = std::int64_t{bits.Bits(width_bits)} + 1;
  std::int64_t height = std::int64_t{bits.Bits(height_bits)} + 1;
  return Checked(bits, width, height);
}

}  // namespace

std::optional<CodedSize> AvcConfigSize(const std::uint8_t* data,
                                       std::size_t n) {
  // Byte 0 is the record's version and the low five bits of byte 5 count the parameter sets. The
  // first one's length stands in bytes 6 and 7, its data from byte 8.
  if (n < 8 || data[0] != 1 || (data[5] & 0x1F) == 0) return std::nullopt;
  auto length = Field(data, n, 6, 2);
  if (!length || 8 + *length > n) return std::nullopt;
  return AvcSpsSize(data + 8, *length);
}

std::optional<CodedSize> HevcConfigSize(const std::uint8_t* data,
                                        std::size_t n) {
  if (n < 23) return std::nullopt;
  // Byte 22 counts the arrays, which start at 23. Each has a type byte, a two-byte count and that
  // many units, each behind a two-byte length; other types are stepped over until 33, the sequence
  // parameter set.
  std::size_t at = 23;
  for (std::size_t array = 0; array < data[22]; ++array) {
    auto type = Field(data, n, at, 1);
    auto count = Field(data, n, at + 1, 2);
    if (!type || !count) return std::nullopt;
    at += 3;
    for (std::size_t i = 0; i < *count; ++i) {
      auto length = Field(data, n, at, 2);
      if (!length || at + 2 + *length > n) return std::nullopt;
      if ((*type & 0x3F) == 33) return HevcSpsSize(data + at + 2, *length);
      at += 2 + *length;
    }
  }
  return std::nullopt;
}

std::optional<CodedSize> Vp8FrameSize(const std::uint8_t* data, std::size_t n) {
  // A key frame: bit 0 clear, then the start code 9D 01 2A and two 14-bit
  // sizes (their top two bits ask for scaling, which leaves the size).
  if (n < 10 || (data[0] & 1) || data[3] != 0x9D || data[4] != 0x01 ||
      data[5] != 0x2A) {
    return std::nullopt;
  }
  // The bytes 80 02 give 0x0280, or 640; 80 42 give the same, since the mask takes the scaling
  // bits away.
  std::uint32_t width = (data[6] | data[7] << 8) & 0x3FFF;
  std::uint32_t height = (data[8] | data[9] << 8) & 0x3FFF;
  if (width == 0 || height == 0) return std::nullopt;
  return CodedSize{width, height};
}

std::optional<CodedSize> Vp9FrameSize(const std::uint8_t* data, std::size_t n) {
  BitReader bits(data, n);
  if (bits.Bits(2) != 2) return std::nullopt;  // frame_marker
  std::uint32_t profile = bits.Bits(1) | bits.Bits(1) << 1;
  if (profile == 3) bits.Skip(1);
  if (bits.Bit()) return std::nullopt;  // show_existing_frame
  if (bits.Bit()) return std::nullopt;  // not a key frame
  bits.Skip(2);                         // show_frame, error_resilient_mode
  if (bits.Bits(24) != 0x498342) return std::nullopt;
  if (profile >= 2) bits.Skip(1);  // ten or twelve bits
  // sRGB has no range or subsampling bits. In the other branch the range bit is followed, for
  // profiles 1 and 3, by two subsampling bits and a reserved one.
  if (bits.Bits(3) != 7) {         // not sRGB
    bits.Skip(1);
    if (profile == 1 || profile == 3) bits.Skip(3);
  } else if (profile == 1 || profile == 3) {
    bits.Skip(1);
  }
  std::int64_t width = std::int64_t{bits.Bits(16)} + 1;
  std::int64_t height = std::int64_t{bits.Bits(16)} + 1;
  return Checked(bits, width, height);
}

std::optional<CodedSize> Av1ObusSize(const std::uint8_t* data, std::size_t n) {
  std::size_t at = 0;
  // Each pass consumes at least the header byte, so the loop ends. The header 0A, for example, has
  // type 1, no extension byte and a size following.
  while (at < n) {
    std::uint8_t header = data[at++];
    int type = (header >> 3) & 0x0F;
    if (header & 0x04) ++at;  // extension byte
    // An OBU without a size of its own reaches to the end of the data. The extension step may have
    // gone one past `n`, hence the minimum here and the test of `at` before the subtraction below.
    std::uint64_t size = n - std::min(at, n);
    if (header & 0x02) {
      auto given = Leb128(data, n, at);
      if (!given) return std::nullopt;
      size = *given;
    }
    if (at > n || size > n - at) return std::nullopt;
    if (type == 1) return Av1SequenceSize(data + at, size);
    at += size;
  }
  return std::nullopt;
}

}  // namespace tagclip::imaging
