// A picture's width and height in pixels (portable).
#include "imaging/measure.h"

namespace tagclip::imaging {

ImageSize MeasureImage(const std::string&, platform::Platform&) { return {}; }

}  // namespace tagclip::imaging
