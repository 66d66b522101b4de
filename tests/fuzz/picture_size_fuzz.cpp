// Fuzz target of the picture header reader: any bytes give a size or nothing,
// within the read budget, without a fault, read by their content and read as
// an SVG document (portable; libFuzzer).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imaging/memory_file.h"
#include "imaging/picture_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace tagclip::imaging;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (PictureName name : {PictureName::kAny, PictureName::kSvg}) {
    MemoryFile file(bytes);
    ImageSize got = ReadPictureSize(file, name);
    bool nothing = got.width == 0 && got.height == 0;
    bool something = got.width > 0 && got.height > 0;
    if (!nothing && !something) std::abort();
    if (file.requested() > 1024 * 1024 || file.reads() > 256) std::abort();
  }
  return 0;
}
