// Profile (INI) files: the settings file's place and its entries (interface;
// one implementation per OS).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/locale.h"
#include "text/encoding.h"

namespace tagclip::platform {

// One profile file, open from its making to its end. Making it touches no
// file.
class ProfileFile {
 public:
  // What the end of the writing did to the file.
  enum class Flushed { kUnchanged, kWritten };

  // Flushes what was written and not flushed yet; its outcome is lost.
  virtual ~ProfileFile() = default;
  // The stored value of `key` in `section`, whole however long; `fallback`
  // when the file, the section or the key is missing or the file cannot be
  // read. Never fails.
  virtual std::string Read(const std::string& section, const std::string& key,
                           const std::string& fallback) = 0;
  // The names of the file's sections in the order they stand, each once;
  // none when the file is missing or cannot be read.
  virtual std::vector<std::string> Sections() = 0;
  // Sets the value of `key` in `section`, making the file, the section or the
  // entry when missing. Fails when the system refuses the write.
  virtual base::Status Write(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
  // Makes the writes so far reach the file. A failure leaves the old file
  // whole.
  virtual base::Result<Flushed> Flush() = 0;
  // Drops the writes not yet flushed, where writes wait for the flush: the
  // file then stays as it was (the Windows profile functions write at once).
  virtual void Discard() {}
  // The encoding of the values read and written: the platform's own bytes,
  // or UTF-8 for a Windows file kept in UTF-8.
  virtual text::Encoding TextEncoding() const {
    return text::Encoding::kCodePage;
  }
};

class Profiles {
 public:
  virtual ~Profiles() = default;
  // Where the settings file is kept, given the path it has beside the
  // executable; in the same encoding.
  virtual text::Text Locate(const text::Text& beside_executable) const = 0;
  virtual std::unique_ptr<ProfileFile> Open(const text::Text& path) = 0;
};

// `locale` tells the double-byte rule that section and key names follow; it
// must outlive the result.
std::unique_ptr<Profiles> MakeProfiles(const Locale& locale);

}  // namespace tagclip::platform
