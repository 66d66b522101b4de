// What a container's header says of the video track a browser plays, and the
// size the browser shows from it (portable).
#pragma once

#include <optional>

#include "imaging/byte_reader.h"
#include "imaging/video.h"
#include "imaging/video_codecs.h"

namespace tagclip::imaging {

struct TrackFacts {
  // The frame size of a track the browser decodes; none when the file holds
  // no video it plays.
  std::optional<CodedSize> coded;
  // The width of a pixel over its height.
  double pixel_aspect = 1;
  // Turned by a quarter (or three): width and height change places.
  bool quarter_turn = false;
  // The length the browser reports; none when the file does not play.
  std::optional<double> duration;
};

// None when the bytes are not of that container.
std::optional<TrackFacts> ReadIsoMedia(ByteReader& reader);
std::optional<TrackFacts> ReadMatroska(ByteReader& reader);

// The size the browser shows a track at; 0 and 0 past its limits.
VideoFacts ShownFacts(const TrackFacts& track);

}  // namespace tagclip::imaging
