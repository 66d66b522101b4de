// Fuzz target of the video header readers: any bytes give a size, a length
// alone or nothing, within the read budget, without a fault (portable;
// libFuzzer).
#include <cstdint>
#include <memory>
#include <string>

#include "check.h"
#include "imaging/memory_file.h"
#include "imaging/video.h"

namespace {

using namespace tagclip;

// The input as the one file there is; keeps what it handed out.
class InputFiles final : public platform::Files {
 public:
  explicit InputFiles(std::string bytes) : bytes_(std::move(bytes)) {}
  base::Result<platform::FileStatus> Stat(const std::string&) const override {
    return platform::FileStatus{true, bytes_.size()};
  }
  base::Result<std::unique_ptr<platform::ReadableFile>> OpenForReading(
      const std::string&) const override {
    auto file = std::make_unique<imaging::MemoryFile>(bytes_);
    opened_ = file.get();
    return std::unique_ptr<platform::ReadableFile>(std::move(file));
  }
  base::Result<std::string> FullPath(const std::string& path) const override {
    return path;
  }
  std::string_view PathSeparators() const override { return "/"; }
  // Read only while the measurement runs.
  mutable imaging::MemoryFile* opened_ = nullptr;
  std::uint64_t requested() const { return opened_->requested(); }

 private:
  std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  InputFiles files(std::string(reinterpret_cast<const char*>(data), size));
  // With the length the existence test found, and without one.
  for (bool known : {true, false}) {
    imaging::VideoFacts got = imaging::MeasureVideo(
        "clip", files,
        known ? std::optional<std::uint64_t>(size) : std::nullopt);
    bool nothing = got.width == 0 && got.height == 0;
    bool something = got.width > 0 && got.height > 0 && got.width <= 32767 &&
                     got.height <= 32767;
    CHECK(nothing || something);
    CHECK(!got.duration || (*got.duration >= 0 && *got.duration < 1e15));
  }
  return 0;
}
