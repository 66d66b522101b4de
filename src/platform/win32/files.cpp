// File existence and size from the file's attributes, without opening it,
// plain files opened for reading, and full paths from GetFullPathNameA; for
// paths in UTF-8 or too long for the ANSI functions, the same through the
// wide ones (Win32).
#include "platform/files.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"
#include "text/ansi.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace tagclip::platform {
namespace {

class Win32ReadableFile final : public ReadableFile {
 public:
  explicit Win32ReadableFile(win32::Handle handle)
      : handle_(std::move(handle)) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    // Reads from the handle's own position, moved only when the reader
    // jumps: under Wine a read with an offset of its own (an OVERLAPPED
    // record) costs a round trip more, and most pictures are read from
    // their start in one piece.
    if (offset != position_) {
      LARGE_INTEGER to;
      to.QuadPart = static_cast<LONGLONG>(offset);
      if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
          !win32::System().SetFilePointerEx(handle_.get(), to, nullptr,
                                            FILE_BEGIN))
        return 0;
      position_ = offset;
    }
    std::size_t done = 0;
    while (done < n) {
      DWORD want = static_cast<DWORD>(n - done);
      DWORD got = 0;
      // A failed read ends the picture's header early, which the reader
      // takes for a damaged picture.
      if (!win32::System().ReadFile(handle_.get(),
                                    static_cast<char*>(buffer) + done, want,
                                    &got, nullptr) ||
          got == 0)
        break;
      done += got;
      position_ += got;
    }
    return done;
  }
  // Not asked of the system: the reads tell where the file ends.
  std::optional<std::uint64_t> Size() const override { return std::nullopt; }

 private:
  win32::Handle handle_;
  std::uint64_t position_ = 0;  // where the handle's next read begins
};

// Whether `path` is a pattern: a "*" or "?" after the four bytes \\?\ that
// begin a long path (\\?\T:\c\a.zip, \\?\UNC\srv\shr\a.zip), whose "?"
// is none. Neither byte can be the second byte of a CP932 character.
bool IsPattern(const std::string& path) {
  std::string_view rest(path);
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  return rest.find_first_of("*?") != std::string_view::npos;
}

// The names of full paths as the disk holds them (long names, the disk's
// letter case), each folder looked up once a run: a run names thousands of
// files in a few folders, and looking up every component of every path (a
// short form and a long one) cost 2 ms a file under Wine. A file's own name
// comes from one query of its folder. Its calls may come from several
// threads at once.
class NamesOnDisk {
 public:
  std::wstring Of(const std::wstring& full) const {
    const std::size_t slash = full.find_last_of(L"\\/");
    // A name to find (no pattern) in a folder below a drive's root; a root's
    // files, shares and \\?\ paths are looked up whole.
    if (slash == std::wstring::npos || slash + 1 >= full.size() ||
        full.find_first_of(L"*?", slash + 1) != std::wstring::npos ||
        full.starts_with(L"\\") || slash < 3)
      return win32::AsOnDisk(full);
    WIN32_FIND_DATAW found;
    HANDLE search =
        win32::System().FindFirstFileW(win32::SystemPath(full).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return win32::AsOnDisk(full);
    win32::System().FindClose(search);
    return Folder(full.substr(0, slash)) + L'\\' + found.cFileName;
  }

 private:
  std::wstring Folder(const std::wstring& folder) const {
    AcquireSRWLockExclusive(&guard_);
    auto known = folders_.find(folder);
    const bool found = known != folders_.end();
    std::wstring named = found ? known->second : L"";
    ReleaseSRWLockExclusive(&guard_);
    if (found) return named;
    // Looked up outside the lock; a folder two threads look up at once is
    // looked up twice, to the same answer.
    named = win32::AsOnDisk(folder);
    AcquireSRWLockExclusive(&guard_);
    folders_.emplace(folder, named);
    ReleaseSRWLockExclusive(&guard_);
    return named;
  }

  mutable SRWLOCK guard_ = SRWLOCK_INIT;
  mutable std::map<std::wstring, std::wstring> folders_;
};

class Win32Files final : public Files {
 public:
  explicit Win32Files(bool utf8) : utf8_(utf8) {}

  base::Result<FileStatus> Stat(const std::string& path) const override {
    // A pattern names no file to make a snippet for.
    if (path.empty() || IsPattern(path))
      return base::Status::Failed(ERROR_INVALID_NAME);
    if (!Convertible(path))
      return base::Status::Failed(ERROR_NO_UNICODE_TRANSLATION);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!(Wide(path)
              ? win32::System().GetFileAttributesExW(
                    SystemPath(path).c_str(), GetFileExInfoStandard, &data)
              : win32::System().GetFileAttributesExA(
                    path.c_str(), GetFileExInfoStandard, &data)))
      return win32::LastError();
    FileStatus status;
    status.is_regular_file =
        (data.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    status.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (status.is_regular_file)
      status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                    data.nFileSizeLow;
    return status;
  }
  // The attributes a symbolic link or junction gives are its own: the
  // existence test follows no link.
  bool EntryExists(const std::string& path) const override {
    return Stat(path).ok();
  }

  base::Result<std::unique_ptr<ReadableFile>> OpenForReading(
      const std::string& path) const override {
    if (path.empty() || IsPattern(path))
      return base::Status::Failed(ERROR_INVALID_NAME);
    if (!Convertible(path))
      return base::Status::Failed(ERROR_NO_UNICODE_TRANSLATION);
    // The ANSI path goes to the system unconverted, as the existence test
    // gave it. Sharing everything lets others write, rename or delete the
    // file meanwhile; a file another program holds exclusively fails here.
    constexpr DWORD kShare =
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    win32::Handle handle(
        Wide(path) ? win32::System().CreateFileW(
                         SystemPath(path).c_str(), GENERIC_READ, kShare,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : win32::System().CreateFileA(
                         path.c_str(), GENERIC_READ, kShare, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return win32::LastError();
    // A device or pipe opened by name is no picture: reading it could wait.
    if (win32::System().GetFileType(handle.get()) != FILE_TYPE_DISK)
      return base::Status::Failed(ERROR_BAD_FILE_TYPE);
    return std::unique_ptr<ReadableFile>(
        std::make_unique<Win32ReadableFile>(std::move(handle)));
  }

  // The system's own rule: "/" is a separator too, trailing dots and blanks
  // of a name are dropped, and a long path ("\\\\?\\") comes back as it is;
  // then each name as the disk holds it (long names, the disk's case).
  base::Result<std::string> FullPath(const std::string& path) const override {
    if (!Convertible(path))
      return base::Status::Failed(ERROR_NO_UNICODE_TRANSLATION);
    if (Wide(path)) {
      std::optional<std::wstring> full =
          win32::FullPathOf(win32::ToWide(path, CodePage()));
      if (!full) return win32::LastError();
      const std::wstring named = names_.Of(*full);
      if (utf8_) return win32::FromWide(named, CP_UTF8);
      // A long ANSI path in a folder the code page cannot name: its
      // folders are taken from the argument's text.
      std::optional<std::string> ansi = win32::ToAnsiExactly(named);
      if (!ansi) return base::Status::Failed(ERROR_NO_UNICODE_TRANSLATION);
      return *ansi;
    }
    std::string full(MAX_PATH + 1, '\0');
    for (;;) {
      DWORD n = win32::System().GetFullPathNameA(
          path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (n == 0) return win32::LastError();
      // Too small a buffer gives the size needed, the terminator included.
      if (n < full.size()) {
        full.resize(n);
        break;
      }
      full.resize(n);
    }
    // The names as the disk holds them, where the code page holds them
    // too; else as typed.
    const std::wstring wide = win32::ToWide(full, CP_ACP);
    const std::wstring named = names_.Of(wide);
    if (named != wide)
      if (std::optional<std::string> ansi = win32::ToAnsiExactly(named))
        return *ansi;
    return full;
  }

  std::string_view PathSeparators() const override { return "\\:"; }
  bool WindowsNames() const override { return true; }

  const Files& ForPaths(text::Encoding encoding) const override;

 private:
  // UTF-8 paths, and ANSI ones too long for the ANSI functions, go to the
  // wide functions.
  bool Wide(const std::string& path) const {
    return utf8_ || win32::BeyondPlainPath(path.size());
  }
  UINT CodePage() const { return utf8_ ? CP_UTF8 : CP_ACP; }
  // A name with a lone surrogate comes as no valid UTF-8 (ToWtf8): no
  // text can carry it, so no file is looked for in its place.
  bool Convertible(const std::string& path) const {
    return !utf8_ || text::IsUtf8(path);
  }
  std::wstring SystemPath(const std::string& path) const {
    return win32::SystemPath(win32::ToWide(path, CodePage()));
  }

  bool utf8_;
  NamesOnDisk names_;
};

const Win32Files kAnsiFiles(false);
const Win32Files kUtf8Files(true);

const Files& Win32Files::ForPaths(text::Encoding encoding) const {
  return encoding == text::Encoding::kUtf8 ? kUtf8Files : kAnsiFiles;
}

}  // namespace

std::unique_ptr<Files> MakeFiles() {
  return std::make_unique<Win32Files>(false);
}

}  // namespace tagclip::platform
