// The settings file through the system's profile functions, beside the
// executable (Win32).
#include "platform/profile.h"

#include <windows.h>

#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

class Win32ProfileFile final : public ProfileFile {
 public:
  explicit Win32ProfileFile(std::string path) : path_(std::move(path)) {}

  ~Win32ProfileFile() override { Flush(); }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override {
    std::string value;
    for (DWORD size = 2048;; size *= 2) {
      value.resize(size);
      DWORD n = win32::System().GetPrivateProfileStringA(
          section.c_str(), key.c_str(), fallback.c_str(), value.data(), size,
          path_.c_str());
      // A value that does not fit comes back cut to size - 1 bytes.
      if (n + 1 < size || size >= 0x40000000) {
        value.resize(n);
        return value;
      }
    }
  }

  // A value the file holds already, as this program reads it, is not
  // written again: the profile functions write through the ANSI code page,
  // which would lose what it cannot hold (characters of a UTF-8 or UTF-16
  // file, the quotes around a value that a read drops, and on Wine, whose
  // writes take at most 64 KiB, the end of a longer value).
  base::Status Write(const std::string& section, const std::string& key,
                     const std::string& value) override {
    // A line end is never part of a stored value: it tells a missing key.
    if (Read(section, key, "\n") == value) return {};
    if (!win32::System().WritePrivateProfileStringA(
            section.c_str(), key.c_str(), value.c_str(), path_.c_str()))
      return win32::LastError();
    written_ = true;
    return {};
  }

  // The system keeps a cached copy of a profile file; a write with no
  // section, key or value flushes it. Its result tells nothing useful.
  base::Result<Flushed> Flush() override {
    if (!written_) return Flushed::kUnchanged;
    win32::System().WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                               path_.c_str());
    return Flushed::kWritten;
  }

 private:
  std::string path_;
  bool written_ = false;
};

class Win32Profiles final : public Profiles {
 public:
  std::string Locate(const std::string& beside) const override {
    return beside;
  }
  std::unique_ptr<ProfileFile> Open(const std::string& path) override {
    return std::make_unique<Win32ProfileFile>(path);
  }
};

}  // namespace

std::unique_ptr<Profiles> MakeProfiles(const Locale&) {
  return std::make_unique<Win32Profiles>();
}

}  // namespace tagclip::platform
