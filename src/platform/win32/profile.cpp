// The settings file through the system's profile functions, beside the
// executable (Win32).
#include "platform/profile.h"

#include <windows.h>

#include "platform/win32/module_path.h"

namespace tagclip::platform {
namespace {

class Win32ProfileFile final : public ProfileFile {
 public:
  explicit Win32ProfileFile(std::string path) : path_(std::move(path)) {}

  // The system keeps a cached copy of a profile file; a write with no
  // section, key or value flushes it. Its result tells nothing useful.
  ~Win32ProfileFile() override {
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override {
    std::string value;
    for (DWORD size = 2048;; size *= 2) {
      value.resize(size);
      DWORD n = ::GetPrivateProfileStringA(section.c_str(), key.c_str(),
                                           fallback.c_str(), value.data(), size,
                                           path_.c_str());
      // A value that does not fit comes back cut to size - 1 bytes.
      if (n + 1 < size || size >= 0x40000000) {
        value.resize(n);
        return value;
      }
    }
  }

  bool Write(const std::string& section, const std::string& key,
             const std::string& value) override {
    return ::WritePrivateProfileStringA(section.c_str(), key.c_str(),
                                        value.c_str(), path_.c_str()) != 0;
  }

 private:
  std::string path_;
};

class Win32Profiles final : public Profiles {
 public:
  std::string ExecutablePath() const override { return win32::ModulePath(); }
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
