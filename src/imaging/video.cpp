// A video's size and length as a browser shows it once it plays (portable).
//
// What the browser shows, measured on files made for the purpose, and so
// what the readers follow:
// - The frame size is the codec's own (the H.264 or HEVC sequence parameter
//   set with its cropping, the first VP8 or VP9 key frame, the AV1 sequence
//   header). The sizes the container states beside it (an ISO sample entry's
//   and track header's, Matroska's PixelWidth and PixelHeight) are not shown;
//   only a sample entry of no area makes the track unplayable.
// - The pixel aspect widens the frame when above 1 and heightens it when
//   below, rounded: ISO media's `pasp`, Matroska's display size over its
//   pixel size less the crop (DisplayUnit is not looked at; the crop itself
//   is not applied), the display width doubled for the side-by-side and
//   column stereo modes and the height for the top-bottom and row ones.
//   Where the container states none, the H.264 parameter set's sample
//   aspect counts; a container's 1:1 overrides it.
// - An ISO track matrix that turns by a quarter swaps the sides; mirroring,
//   scaling and angles nearer to a multiple of a half turn change nothing.
// - The first video track in the file counts, enabled or not. Audio alone
//   gives no size, and so does a codec the browser does not decode (Theora,
//   MPEG-4 Part 2, anything unknown). HEVC gives its size by the same rules,
//   as where the platform decodes it.
// - A side beyond 32767 pixels after the aspect plays nothing.
// - The length: ISO media's track length, the shorter of the media header's
//   and the sum of the sample durations (the start of the last sample when
//   the header gives none), shortened by an edit list that ends earlier,
//   or without one lengthened to the latest presentation time of frames
//   shown after they are decoded, and lengthened to the end of the movie
//   fragments; Matroska's segment duration, or without one the timestamp of
//   the last block. None for a file that does not play.
#include "imaging/video.h"

#include <cmath>
#include <utility>

#include "imaging/file_of_known_size.h"
#include "imaging/video_tracks.h"

namespace tagclip::imaging {

VideoFacts ShownFacts(const TrackFacts& track) {
  VideoFacts facts;
  facts.duration = track.duration;
  if (!track.coded) return facts;
  constexpr double kLargestSide = 32767;
  double width = track.coded->width, height = track.coded->height;
  if (track.pixel_aspect > 1) {
    width = std::round(width * track.pixel_aspect);
  } else if (track.pixel_aspect < 1) {
    height = std::round(height / track.pixel_aspect);
  }
  if (!(width >= 1 && height >= 1 && width <= kLargestSide &&
        height <= kLargestSide)) {
    facts.duration.reset();
    return facts;
  }
  if (track.quarter_turn) std::swap(width, height);
  facts.width = static_cast<std::int32_t>(width);
  facts.height = static_cast<std::int32_t>(height);
  return facts;
}

VideoFacts MeasureVideo(const std::string& path, const platform::Files& files,
                        std::optional<std::uint64_t> known_size,
                        base::Status* opened) {
  return MeasureOpened<VideoFacts>(
      path, files, known_size, opened, [](platform::ReadableFile& file) {
        ByteReader reader(file);
        std::optional<TrackFacts> track = ReadIsoMedia(reader);
        if (!track) track = ReadMatroska(reader);
        return track ? ShownFacts(*track) : VideoFacts{};
      });
}

}  // namespace tagclip::imaging
