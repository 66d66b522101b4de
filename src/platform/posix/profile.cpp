// The settings file as a profile file of the program's own, in UTF-8: beside
// the executable when one is there, else in the user's configuration folder;
// read whole, edited in memory and replaced in one step (POSIX).
#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "base/profile_text.h"
#include "platform/posix/convert.h"
#include "platform/posix/syscall.h"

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

// The file a chain of symbolic links ends at, so that the file is replaced
// and the links stay.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (posix::System().lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      break;
    base::Result<std::string> target = posix::ReadLink(path);
    if (!target || target->empty()) break;
    path = (*target)[0] == '/' ? *target : Folder(path) + "/" + *target;
  }
  return path;
}

// Makes `folder` and the folders above it that are missing.
base::Status MakeFolders(const std::string& folder) {
  struct stat st;
  if (posix::System().stat(folder.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? base::Status() : base::Status::Failed(ENOTDIR);
  std::string parent = Folder(folder);
  if (parent != folder) {
    if (base::Status made = MakeFolders(parent); !made) return made;
  }
  if (posix::System().mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
    return {};
  return posix::LastError();
}

// The temporary file a run writes the new text into before it replaces the
// file: ".<name>.<process id>.<attempt>.tmp" beside it.
std::string TempName(const std::string& folder, const std::string& name,
                     int attempt) {
  return folder + "/." + name + "." + std::to_string(posix::System().getpid()) +
         "." + std::to_string(attempt) + ".tmp";
}

// The process id in a temporary file's name made by TempName for `name`;
// 0 when `entry` is no such name.
pid_t TempOwner(std::string_view entry, const std::string& name) {
  std::string prefix = "." + name + ".";
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return 0;
  entry.remove_prefix(prefix.size());
  entry.remove_suffix(4);
  std::size_t dot = entry.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == entry.size())
    return 0;
  for (char c : entry.substr(dot + 1))
    if (c < '0' || c > '9') return 0;
  pid_t pid = 0;
  auto [end, error] = std::from_chars(entry.data(), entry.data() + dot, pid);
  if (error != std::errc() || end != entry.data() + dot || pid <= 0) return 0;
  return pid;
}

// Removes the temporary files that runs killed while writing left in
// `folder`: those of processes that are gone. A file of a live process, or
// of one whose id another process has taken since, stays for a later run.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
  DIR* opened = posix::System().opendir(folder.c_str());
  if (opened == nullptr) return;
  auto close = [](DIR* dir) { posix::System().closedir(dir); };
  std::unique_ptr<DIR, decltype(close)> dir(opened, close);
  while (const dirent* entry = posix::System().readdir(dir.get())) {
    pid_t owner = TempOwner(entry->d_name, name);
    if (owner == 0 || owner == posix::System().getpid()) continue;
    if (posix::System().kill(owner, 0) == 0 || errno != ESRCH) continue;
    (void)posix::System().unlink((folder + "/" + entry->d_name).c_str());
  }
}

class PosixProfileFile final : public ProfileFile {
 public:
  PosixProfileFile(std::string path, const text::CodePage& code_page)
      : path_(std::move(path)), code_page_(code_page) {}

  // The outcome is the caller's to ask through Flush(); here it is lost.
  ~PosixProfileFile() override {
    // Short of memory here, the file stays as it was.
    try {
      Flush();
    } catch (const std::bad_alloc&) {
    }
  }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override {
    Load();
    std::optional<std::string> value = text_->Get(section, key);
    return value ? *value : fallback;
  }

  std::vector<std::string> Sections() override {
    Load();
    return text_->SectionNames();
  }

  // Writes go to the copy in memory; Flush() replaces the file.
  base::Status Write(const std::string& section, const std::string& key,
                     const std::string& value) override {
    Load();
    text_->Set(section, key, value);
    return {};
  }

  void Discard() override {
    if (!flushed_) flushed_ = Flushed::kUnchanged;
  }

  base::Result<Flushed> Flush() override {
    if (!flushed_) flushed_ = Commit();
    return *flushed_;
  }

 private:
  // The file is read on first use, never again: the run's writes go to the
  // copy in memory.
  void Load() {
    if (text_) return;
    target_ = FollowLinks(path_);
    std::string bytes;
    // Non-blocking, so that a FIFO put there cannot hang the run.
    base::Result<Fd> fd =
        posix::Open(target_, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (!fd) {
      exists_ = fd.status().error() != ENOENT;
      // A file that is there but cannot be read is left alone.
      if (exists_) read_status_ = fd.status();
    } else if (posix::System().fstat(fd->get(), &st) != 0) {
      read_status_ = posix::LastError();
    } else if (!S_ISREG(st.st_mode)) {
      read_status_ = base::Status::Failed(EINVAL);
    } else {
      exists_ = true;
      mode_ = st.st_mode & 07777;
      owner_ = st.st_uid;
      group_ = st.st_gid;
      read_status_ = posix::ReadAll(fd->get(), bytes);
    }
    if (!read_status_) bytes.clear();
    original_ = bytes;
    // The file is UTF-8 in every locale. Lines an older version wrote in a
    // multi-byte locale encoding (EUC-JP, say) are read in UTF-8, so that
    // the run's write-back converts them once; a line of neither, and every
    // line in a single-byte locale, stays as it is.
    const std::string codeset = posix::LocaleCodeset();
    text_.emplace(posix::IsMultiByteCodeset(codeset)
                      ? posix::LinesInUtf8(bytes, codeset.c_str())
                      : bytes,
                  code_page_);
  }

  // Replaces the file with the edited text in one step: a temporary file in
  // the same folder, flushed to disk, then renamed over it. Any failure
  // leaves the old file whole.
  base::Result<Flushed> Commit() {
    if (!text_) return Flushed::kUnchanged;
    const std::string folder = Folder(target_);
    const std::string name = BaseName(target_);
    RemoveLeftovers(folder, name);
    if (!read_status_) return read_status_;
    std::string bytes = text_->Bytes();
    if (exists_ && bytes == original_) return Flushed::kUnchanged;
    // A file without a write bit for its owner is read-only for everyone,
    // root included, whom access checks let through; rename() would replace
    // a file the user may not write.
    if (exists_ && (mode_ & S_IWUSR) == 0) return base::Status::Failed(EACCES);
    if (exists_ && posix::System().faccessat(AT_FDCWD, target_.c_str(), W_OK,
                                             AT_EACCESS) != 0)
      return posix::LastError();
    if (!exists_) {
      if (base::Status made = MakeFolders(folder); !made) return made;
    }

    std::string temp;
    base::Result<Fd> fd = base::Status::Failed(EEXIST);
    for (int attempt = 0; !fd && attempt < 100; ++attempt) {
      temp = TempName(folder, name, attempt);
      fd = posix::Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (!fd && fd.status().error() != EEXIST) return fd.status();
    }
    if (!fd) return fd.status();
    base::Status ok = posix::WriteAll(fd->get(), bytes);
    if (ok && exists_) {
      // The owner can only be kept by a user allowed to give files away; a
      // refusal leaves the file to the user who runs the program.
      (void)posix::Retry(
          [&] { return posix::System().fchown(fd->get(), owner_, group_); });
      if (posix::Retry(
              [&] { return posix::System().fchmod(fd->get(), mode_); }) != 0)
        ok = posix::LastError();
    }
    if (ok &&
        posix::Retry([&] { return posix::System().fsync(fd->get()); }) != 0)
      ok = posix::LastError();
    base::Status closed = fd->Close();
    if (ok) ok = closed;
    if (ok && posix::Retry([&] {
                return posix::System().rename(temp.c_str(), target_.c_str());
              }) != 0)
      ok = posix::LastError();
    if (!ok) {
      (void)posix::Retry([&] { return posix::System().unlink(temp.c_str()); });
      return ok;
    }
    // The new name reaches the disk with the folder; a folder that cannot
    // be synced still holds the whole file under one of its names.
    if (base::Result<Fd> dir = posix::Open(folder, O_RDONLY | O_DIRECTORY))
      (void)posix::Retry([&] { return posix::System().fsync(dir->get()); });
    return Flushed::kWritten;
  }

  std::string path_;
  const text::CodePage& code_page_;
  std::string target_;  // path_ with its symbolic links followed
  std::optional<base::ProfileText> text_;
  std::string original_;
  bool exists_ = false;
  // Failed when the file is there but cannot be read: it is never replaced.
  base::Status read_status_;
  std::optional<base::Result<Flushed>> flushed_;
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

class PosixProfiles final : public Profiles {
 public:
  explicit PosixProfiles(const Locale& locale) : locale_(locale) {}

  text::Text Locate(const text::Text& beside) const override {
    return {Where(beside.value), beside.encoding};
  }

  std::unique_ptr<ProfileFile> Open(const text::Text& path) override {
    return std::make_unique<PosixProfileFile>(path.value, locale_.CodePage());
  }

 private:
  // A settings file beside the executable makes a portable install; an
  // installed program's folder is seldom writable, so otherwise the file is
  // kept in the user's configuration folder.
  static std::string Where(const std::string& beside) {
    struct stat st;
    if (beside.find('/') != std::string::npos &&
        posix::System().lstat(beside.c_str(), &st) == 0)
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

  const Locale& locale_;
};

}  // namespace

std::unique_ptr<Profiles> MakeProfiles(const Locale& locale) {
  return std::make_unique<PosixProfiles>(locale);
}

}  // namespace tagclip::platform
