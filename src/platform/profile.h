// Profile (INI) files: the settings file's place and its entries (interface;
// one implementation per OS).
#pragma once

#include <memory>
#include <string>

#include "platform/locale.h"

namespace tagclip::platform {

// One profile file, open from its making to its end. Making it touches no
// file; the end (the destructor) flushes what was written and never fails.
class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // The stored value of `key` in `section`, whole however long; `fallback`
  // when the file, the section or the key is missing or the file cannot be
  // read. Never fails.
  virtual std::string Read(const std::string& section, const std::string& key,
                           const std::string& fallback) = 0;
  // Sets the value of `key` in `section`, making the file, the section or the
  // entry when missing. False when the system refuses the write.
  virtual bool Write(const std::string& section, const std::string& key,
                     const std::string& value) = 0;
};

class Profiles {
 public:
  virtual ~Profiles() = default;
  // The running executable's full path, read whole however long.
  virtual std::string ExecutablePath() const = 0;
  // Where the settings file is kept, given the path it has beside the
  // executable.
  virtual std::string Locate(const std::string& beside_executable) const = 0;
  virtual std::unique_ptr<ProfileFile> Open(const std::string& path) = 0;
};

// `locale` tells the double-byte rule that section and key names follow; it
// must outlive the result.
std::unique_ptr<Profiles> MakeProfiles(const Locale& locale);

}  // namespace tagclip::platform
