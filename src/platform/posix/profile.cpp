// The settings file as a profile file of the program's own: beside the
// executable when one is there, else in the user's configuration folder;
// read whole, edited in memory and replaced in one step (POSIX).
#include "platform/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "base/profile_text.h"
#include "platform/posix/fd.h"

namespace tagclip::platform {
namespace {

using posix::Fd;

std::string Folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::optional<std::string> ReadLink(const char* path) {
  std::string target;
  for (std::size_t size = 256;; size *= 2) {
    target.resize(size);
    ssize_t n = ::readlink(path, target.data(), size);
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < size) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
  }
}

// The file a chain of symbolic links ends at, so that the file is replaced
// and the links stay.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::optional<std::string> target = ReadLink(path.c_str());
    if (!target || target->empty()) break;
    path = (*target)[0] == '/' ? *target : Folder(path) + "/" + *target;
  }
  return path;
}

// Makes `folder` and the folders above it that are missing.
bool MakeFolders(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = Folder(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class PosixProfileFile final : public ProfileFile {
 public:
  PosixProfileFile(std::string path, const text::CodePage& code_page)
      : path_(std::move(path)), code_page_(code_page) {}

  ~PosixProfileFile() override { Commit(); }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override {
    Load();
    std::optional<std::string> value = text_->Get(section, key);
    return value ? *value : fallback;
  }

  bool Write(const std::string& section, const std::string& key,
             const std::string& value) override {
    Load();
    text_->Set(section, key, value);
    return true;
  }

 private:
  // The file is read on first use, never again: the run's writes go to the
  // copy in memory.
  void Load() {
    if (text_) return;
    target_ = FollowLinks(path_);
    std::string bytes;
    // Non-blocking, so that a FIFO put there cannot hang the run.
    Fd fd(
        ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0) {
      exists_ = errno != ENOENT;
      // A file that is there but cannot be read is left alone.
      usable_ = !exists_;
    } else if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
      usable_ = false;
    } else {
      exists_ = true;
      mode_ = st.st_mode & 07777;
      owner_ = st.st_uid;
      group_ = st.st_gid;
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) usable_ = false;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
      }
    }
    if (!usable_) bytes.clear();
    original_ = bytes;
    text_.emplace(bytes, code_page_);
  }

  // Replaces the file with the edited text in one step: a temporary file in
  // the same folder, flushed to disk, then renamed over it. Any failure
  // leaves the old file whole.
  void Commit() {
    if (!text_ || !usable_) return;
    std::string bytes = text_->Bytes();
    if (exists_ && bytes == original_) return;
    // rename() would replace a file the user may not write.
    if (exists_ &&
        ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
      return;
    std::string folder = Folder(target_);
    if (!exists_ && !MakeFolders(folder)) return;

    std::string temp;
    int raw = -1;
    for (int attempt = 0; raw < 0 && attempt < 100; ++attempt) {
      temp = folder + "/." + BaseName(target_) + "." +
             std::to_string(::getpid()) + "." + std::to_string(attempt) +
             ".tmp";
      raw = ::open(temp.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (raw < 0 && errno != EEXIST) return;
    }
    if (raw < 0) return;
    Fd fd(raw);
    bool ok = WriteAll(fd.get(), bytes);
    if (ok && exists_) {
      // The owner can only be kept by a user allowed to give files away.
      if (::fchown(fd.get(), owner_, group_) != 0) {
      }
      ok = ::fchmod(fd.get(), mode_) == 0;
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    if (!ok || ::rename(temp.c_str(), target_.c_str()) != 0) {
      ::unlink(temp.c_str());
      return;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
  }

  std::string path_;
  const text::CodePage& code_page_;
  std::string target_;  // path_ with its symbolic links followed
  std::optional<base::ProfileText> text_;
  std::string original_;
  bool exists_ = false;
  bool usable_ = true;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

class PosixProfiles final : public Profiles {
 public:
  explicit PosixProfiles(const Locale& locale) : locale_(locale) {}

  std::string ExecutablePath() const override {
    std::optional<std::string> path = ReadLink("/proc/self/exe");
    return path ? *path : std::string();
  }

  // A settings file beside the executable makes a portable install; an
  // installed program's folder is seldom writable, so otherwise the file is
  // kept in the user's configuration folder.
  std::string Locate(const std::string& beside) const override {
    struct stat st;
    if (beside.find('/') != std::string::npos &&
        ::lstat(beside.c_str(), &st) == 0)
      return beside;
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
      folder = config;
    } else {
      const char* home = std::getenv("HOME");
      if (home == nullptr || home[0] != '/') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
      }
      if (home == nullptr || home[0] != '/') return beside;
      folder = std::string(home) + "/.config";
    }
    return folder + "/" + BaseName(beside);
  }

  std::unique_ptr<ProfileFile> Open(const std::string& path) override {
    return std::make_unique<PosixProfileFile>(path, locale_.CodePage());
  }

 private:
  const Locale& locale_;
};

}  // namespace

std::unique_ptr<Profiles> MakeProfiles(const Locale& locale) {
  return std::make_unique<PosixProfiles>(locale);
}

}  // namespace tagclip::platform
