// What the program asks of the file system (interface; one implementation per
// OS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "text/encoding.h"

namespace tagclip::platform {

struct FileStatus {
  // A plain file that a snippet may be made for: not a folder, device, FIFO or
  // socket, and no wildcard pattern.
  bool is_regular_file = false;
  // The length in bytes, when the system could tell it.
  std::optional<std::uint64_t> size;
  // A folder (told apart from the other entries that are no plain file).
  bool is_folder = false;
};

// A plain file open for reading; closed when the object goes.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Copies up to `n` bytes from `offset` into `buffer` and returns how many:
  // fewer at the end of the file, 0 past it or when the read fails.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer,
                             std::size_t n) = 0;
  // The length in bytes, when the system could tell it.
  virtual std::optional<std::uint64_t> Size() const = 0;
};

// Its calls may come from several threads at once; a ReadableFile is used
// by one thread at a time.
class Files {
 public:
  virtual ~Files() = default;
  // Fails when no entry can be found at `path` (it is missing, or a folder on
  // the way cannot be searched).
  virtual base::Result<FileStatus> Stat(const std::string& path) const = 0;
  // Whether an entry of that name is there itself, symbolic links not
  // followed: a link that leads nowhere, or round in a loop, is one.
  virtual bool EntryExists(const std::string& path) const {
    return Stat(path).ok();
  }
  // Fails when `path` cannot be opened for reading. Meant for a path that
  // the existence test found to be a plain file; should something else have
  // taken its place since, reading it never waits. Others may go on writing,
  // renaming or deleting the file meanwhile.
  virtual base::Result<std::unique_ptr<ReadableFile>> OpenForReading(
      const std::string& path) const = 0;
  // The full path of `path` as the system would take it: absolute from the
  // working folder, with no "." or ".." components or repeated separators,
  // symbolic links not followed (Windows: also "/" made "\\" and trailing
  // dots and blanks of the name dropped, and for an existing entry each
  // name as the disk holds it: the long name, in the disk's case). Fails
  // when the system cannot tell it (no working folder).
  virtual base::Result<std::string> FullPath(const std::string& path) const = 0;
  // Separators of a path, the folder separator first ("\\:" or "/").
  virtual std::string_view PathSeparators() const = 0;
  // Whether names match without regard to letter case, and "\\?\" and
  // "\\?\UNC\" name what the path after them names (Windows).
  virtual bool WindowsNames() const { return false; }
  // The same services for paths in `encoding`; this object serves the
  // platform's own bytes.
  virtual const Files& ForPaths(text::Encoding /*encoding*/) const {
    return *this;
  }
};

std::unique_ptr<Files> MakeFiles();

}  // namespace tagclip::platform
