// What the program asks of the file system (interface; one implementation per
// OS).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tagclip::platform {

struct FileStatus {
  // A plain file that a snippet may be made for: not a folder, device, FIFO or
  // socket, and no wildcard pattern.
  bool is_regular_file = false;
  // The length in bytes, when the system could tell it.
  std::optional<std::uint64_t> size;
};

class Files {
 public:
  virtual ~Files() = default;
  // Nothing when no entry exists at `path`.
  virtual std::optional<FileStatus> Stat(const std::string& path) const = 0;
  // Separators of a path, the folder separator first ("\\:" or "/").
  virtual std::string_view PathSeparators() const = 0;
};

std::unique_ptr<Files> MakeFiles();

}  // namespace tagclip::platform
