// A picture's width and height in pixels (portable).
#include "imaging/measure.h"

#include <new>

namespace tagclip::imaging {
namespace {

// A file whose length is taken from the existence test when the system's
// read gives none.
class FileOfKnownSize final : public platform::ReadableFile {
 public:
  FileOfKnownSize(platform::ReadableFile& file,
                  std::optional<std::uint64_t> size)
      : file_(file), size_(file.Size() ? file.Size() : size) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    return file_.ReadAt(offset, buffer, n);
  }
  std::optional<std::uint64_t> Size() const override { return size_; }

 private:
  platform::ReadableFile& file_;
  std::optional<std::uint64_t> size_;
};

}  // namespace

ImageSize MeasureImage(const std::string& path, const platform::Files& files,
                       std::optional<std::uint64_t> known_size,
                       base::Status* opened) {
  try {
    auto file = files.OpenForReading(path);
    // A file that cannot be opened is measured as no picture.
    if (!file) {
      if (opened) *opened = file.status();
      return {};
    }
    FileOfKnownSize file_of_known_size(**file, known_size);
    return ReadPictureSize(file_of_known_size, PictureNameOf(path));
  } catch (const std::bad_alloc&) {
    // A picture that cannot be measured only gives 0 and 0.
    return {};
  }
}

}  // namespace tagclip::imaging
