// A video's size and length: not read yet, every video measures 0 by 0
// (portable).
#include "imaging/video.h"

namespace tagclip::imaging {

VideoFacts MeasureVideo(const std::string& /*path*/,
                        const platform::Files& /*files*/,
                        std::optional<std::uint64_t> /*known_size*/,
                        base::Status* /*opened*/) {
  return {};
}

}  // namespace tagclip::imaging
