// The frame size a video codec's own headers state: H.264 and HEVC
// parameter sets, VP8 and VP9 key frames, the AV1 sequence header
// (portable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tagclip::imaging {

struct CodedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The pixel aspect the bitstream states (H.264's), 0 when none.
  double pixel_aspect = 0;
};

// From an `avcC` record (ISO media) or the same bytes as Matroska's codec
// private data: the first sequence parameter set, cropped, with the sample
// aspect of its video usability information.
std::optional<CodedSize> AvcConfigSize(const std::uint8_t* data, std::size_t n);
// From an `hvcC` record: the first sequence parameter set, less its
// conformance window.
std::optional<CodedSize> HevcConfigSize(const std::uint8_t* data,
                                        std::size_t n);
// From the start of a VP8 or VP9 frame; none unless it is a key frame.
std::optional<CodedSize> Vp8FrameSize(const std::uint8_t* data, std::size_t n);
std::optional<CodedSize> Vp9FrameSize(const std::uint8_t* data, std::size_t n);
// From OBUs (an `av1C` record's tail, or a frame): the first sequence
// header's largest frame.
std::optional<CodedSize> Av1ObusSize(const std::uint8_t* data, std::size_t n);

}  // namespace tagclip::imaging
