// A video's size and length as a browser shows it once it plays, read from
// the container's header (portable).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"
#include "platform/files.h"

namespace tagclip::imaging {

struct VideoFacts {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The length in seconds as the browser reports it; none when it has none.
  std::optional<double> duration;
};

// 0 and 0 and no length for anything that cannot be measured; never fails
// and never reports. `known_size` and `opened` as for MeasureImage.
VideoFacts MeasureVideo(const std::string& path, const platform::Files& files,
                        std::optional<std::uint64_t> known_size = {},
                        base::Status* opened = nullptr);

}  // namespace tagclip::imaging
