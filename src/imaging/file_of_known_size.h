// A file opened to be measured, its length taken from the existence test
// when the system's read gives none (portable).
#pragma once

#include <new>
#include <optional>
#include <string>

#include "base/status.h"
#include "platform/files.h"

namespace tagclip::imaging {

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

// What `read` finds in the file at `path`; Result{} when the file cannot be
// opened (`opened`, when given, is told why) or memory runs out, since a
// file that cannot be measured is only measured as nothing.
template <typename Result, typename Read>
Result MeasureOpened(const std::string& path, const platform::Files& files,
                     std::optional<std::uint64_t> known_size,
                     base::Status* opened, Read read) {
  try {
    auto file = files.OpenForReading(path);
    if (!file) {
      if (opened) *opened = file.status();
      return {};
    }
    FileOfKnownSize sized(**file, known_size);
    return read(sized);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tagclip::imaging
