// The settings file beside the executable: through the system's profile
// functions (the wide ones for a path beyond the ANSI code page), or, for a
// file kept in UTF-8, read whole, edited in memory and replaced in one step
// (Win32).
#include "platform/profile.h"

#include <windows.h>

#include <new>
#include <optional>

#include "base/profile_text.h"
#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"
#include "text/ansi.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace tagclip::platform {
namespace {

class Win32ProfileFile final : public ProfileFile {
 public:
  // `path` is ANSI, or UTF-8 when `utf8_path`. The values are ANSI text, or
  // UTF-8 when `unicode_values` (a file in UTF-16, which the wide profile
  // functions read and write as it is). Either goes to the wide functions.
  Win32ProfileFile(std::string path, bool utf8_path, bool unicode_values)
      : path_(std::move(path)),
        wide_(utf8_path || unicode_values),
        values_(unicode_values ? CP_UTF8 : CP_ACP),
        wide_path_(wide_ ? win32::SystemPath(win32::ToWide(
                               path_, utf8_path ? CP_UTF8 : CP_ACP))
                         : std::wstring()) {}

  // A flush that runs out of memory leaves the file as it was.
  ~Win32ProfileFile() override {
    try {
      Flush();
    } catch (const std::bad_alloc&) {
    }
  }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override {
    if (wide_) return ReadWide(section, key, fallback);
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

  // The system gives the names one after another, each ended by a zero
  // byte, and cuts the list to a buffer that is too small.
  std::vector<std::string> Sections() override {
    std::vector<std::string> names;
    if (wide_) {
      std::wstring list;
      for (DWORD size = 4096;; size *= 2) {
        list.resize(size);
        DWORD n = win32::System().GetPrivateProfileSectionNamesW(
            list.data(), size, wide_path_.c_str());
        if (n + 2 < size || size >= 0x1000000) {
          list.resize(n);
          break;
        }
      }
      for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(L'\0', at);
        if (end == std::wstring::npos) end = list.size();
        if (end > at)
          names.push_back(win32::FromWide(list.substr(at, end - at), values_));
        at = end + 1;
      }
      return names;
    }
    std::string list;
    for (DWORD size = 4096;; size *= 2) {
      list.resize(size);
      DWORD n = win32::System().GetPrivateProfileSectionNamesA(
          list.data(), size, path_.c_str());
      if (n + 2 < size || size >= 0x1000000) {
        list.resize(n);
        break;
      }
    }
    for (std::size_t at = 0; at < list.size();) {
      std::size_t end = list.find('\0', at);
      if (end == std::string::npos) end = list.size();
      if (end > at) names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }

  // A value the file holds already, as this program reads it, is not
  // written again: that would lose what a write cannot carry (the quotes
  // around a value that a read drops, and on Wine, whose writes take at
  // most 64 KiB, the end of a longer value; in an ANSI file through the
  // ANSI code page, characters it cannot hold).
  base::Status Write(const std::string& section, const std::string& key,
                     const std::string& value) override {
    // A line end is never part of a stored value: it tells a missing key.
    if (Read(section, key, "\n") == value) return {};
    const bool written =
        wide_ ? win32::System().WritePrivateProfileStringW(
                    Wide(section).c_str(), Wide(key).c_str(),
                    Wide(value).c_str(), wide_path_.c_str())
              : win32::System().WritePrivateProfileStringA(
                    section.c_str(), key.c_str(), value.c_str(), path_.c_str());
    if (!written) return win32::LastError();
    written_ = true;
    return {};
  }

  // The system keeps a cached copy of a profile file; a write with no
  // section, key or value flushes it. Its result tells nothing useful.
  base::Result<Flushed> Flush() override {
    if (!written_) return Flushed::kUnchanged;
    if (wide_)
      win32::System().WritePrivateProfileStringW(nullptr, nullptr, nullptr,
                                                 wide_path_.c_str());
    else
      win32::System().WritePrivateProfileStringA(nullptr, nullptr, nullptr,
                                                 path_.c_str());
    return Flushed::kWritten;
  }

 private:
  std::wstring Wide(const std::string& text) const {
    return win32::ToWide(text, values_);
  }

  text::Encoding TextEncoding() const override {
    return values_ == CP_UTF8 ? text::Encoding::kUtf8
                              : text::Encoding::kCodePage;
  }

  std::string ReadWide(const std::string& section, const std::string& key,
                       const std::string& fallback) {
    const std::wstring wide_section = Wide(section), wide_key = Wide(key),
                       wide_fallback = Wide(fallback);
    std::wstring value;
    for (DWORD size = 2048;; size *= 2) {
      value.resize(size);
      DWORD n = win32::System().GetPrivateProfileStringW(
          wide_section.c_str(), wide_key.c_str(), wide_fallback.c_str(),
          value.data(), size, wide_path_.c_str());
      if (n + 1 < size || size >= 0x20000000) {
        value.resize(n);
        return win32::FromWide(value, values_);
      }
    }
  }

  std::string path_;
  bool wide_;
  UINT values_;  // the code page of the values
  std::wstring wide_path_;
  bool written_ = false;
};

// A settings file edited as text of the program's own, every line the
// program does not write kept byte for byte, a byte-order mark too: one kept
// in UTF-8 (what Notepad and most editors write now), which the profile
// functions would read in the ANSI code page and write back whole in it,
// and one at a path too long for them (they take MAX_PATH units at most).
// `bytes` is the file's text, empty for a file not there; nothing when it
// is there and cannot be read, which then is left alone.
class TextProfileFile final : public ProfileFile {
 public:
  TextProfileFile(std::wstring path, std::optional<std::string_view> bytes,
                  text::Encoding encoding, const text::CodePage& code_page)
      : path_(std::move(path)),
        readable_(bytes.has_value()),
        bom_(bytes && bytes->starts_with(text::kUtf8Bom)),
        encoding_(encoding),
        code_page_(code_page),
        text_(bom_ ? bytes->substr(text::kUtf8Bom.size()) : bytes.value_or(""),
              code_page_) {}

  // A flush that runs out of memory leaves the file as it was.
  ~TextProfileFile() override {
    try {
      Flush();
    } catch (const std::bad_alloc&) {
    }
  }

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& fallback) override {
    return text_.Get(section, key).value_or(fallback);
  }

  std::vector<std::string> Sections() override { return text_.SectionNames(); }

  base::Status Write(const std::string& section, const std::string& key,
                     const std::string& value) override {
    if (text_.Get(section, key) == value) return {};
    if (!readable_) return base::Status::Failed(ERROR_READ_FAULT);
    text_.Set(section, key, value);
    changed_ = true;
    return {};
  }

  // The new text goes into a file beside the old one, which it then
  // replaces, so that a failure leaves the old file whole. A file the user
  // made read-only refuses the replacement.
  base::Result<Flushed> Flush() override {
    if (!changed_) return Flushed::kUnchanged;
    changed_ = false;
    std::string bytes = bom_ ? std::string(text::kUtf8Bom) : std::string();
    bytes += text_.Bytes();
    const std::wstring temp = path_ + L".new";
    base::Status written = WriteNew(temp, bytes);
    if (written && !win32::System().MoveFileExW(
                       temp.c_str(), path_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      written = win32::LastError();
    if (written) return Flushed::kWritten;
    win32::System().DeleteFileW(temp.c_str());
    return written;
  }

  text::Encoding TextEncoding() const override { return encoding_; }

 private:
  // Writes `bytes` into a new file at `path`, shared with nobody: a run at
  // the same time fails here and keeps the settings file as it was.
  static base::Status WriteNew(const std::wstring& path,
                               std::string_view bytes) {
    win32::Handle file(win32::System().CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return win32::LastError();
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!win32::System().WriteFile(file.get(), bytes.data(),
                                     static_cast<DWORD>(bytes.size()), &written,
                                     nullptr))
        return win32::LastError();
      if (written == 0) return base::Status::Failed(ERROR_WRITE_FAULT);
      bytes.remove_prefix(written);
    }
    return {};
  }

  std::wstring path_;  // in the form for the wide file functions
  bool readable_;
  bool bom_;
  text::Encoding encoding_;
  text::CodePage code_page_;  // the double-byte rule of names
  base::ProfileText text_;
  bool changed_ = false;
};

// The file's bytes, when it can be read whole (at most 16 MiB: a bigger
// one is no settings file to edit in memory).
// `path` is in the form for the wide file functions.
std::optional<std::string> ReadWhole(const std::wstring& path) {
  win32::Handle file(win32::System().CreateFileW(
      path.c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.valid() || !win32::System().GetFileSizeEx(file.get(), &size) ||
      size.QuadPart > (16 << 20))
    return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!win32::System().ReadFile(file.get(), bytes.data() + done,
                                  static_cast<DWORD>(bytes.size() - done), &got,
                                  nullptr) ||
        got == 0)
      return std::nullopt;
    done += got;
  }
  return bytes;
}

// Whether `bytes` begin with a UTF-16 byte-order mark, either byte order.
bool IsUtf16(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// Whether there is nothing at `path` (the form for the wide functions).
bool Missing(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return !win32::System().GetFileAttributesExW(path.c_str(),
                                               GetFileExInfoStandard, &data) &&
         (::GetLastError() == ERROR_FILE_NOT_FOUND ||
          ::GetLastError() == ERROR_PATH_NOT_FOUND);
}

// The one settings file of the two programs of a folder, tagclip.exe and
// tagclipw.exe: "tagclip.ini". The name is ASCII, the same bytes in either
// encoding of a path.
constexpr std::string_view kSharedName = "tagclip.ini";
constexpr std::string_view kWindowlessName = "tagclipw.ini";

// Whether the last component of `path` (in the form for the wide
// functions) is `name`, letters in either case.
bool NamedAs(const std::wstring& path, std::string_view name) {
  const std::size_t slash = path.find_last_of(L"\\/:");
  const std::wstring_view last = std::wstring_view(path).substr(
      slash == std::wstring::npos ? 0 : slash + 1);
  if (last.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    wchar_t c = last[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != static_cast<unsigned char>(name[i])) return false;
  }
  return true;
}

class Win32Profiles final : public Profiles {
 public:
  explicit Win32Profiles(const Locale& locale) : locale_(locale) {}

  // tagclipw.exe keeps its settings in the file of tagclip.exe beside it.
  // A "tagclipw.ini" that an older version made, with no "tagclip.ini"
  // beside it, becomes that file, once and whole; where it cannot be
  // renamed (a read-only folder), it is used where it is.
  text::Text Locate(const text::Text& beside) const override {
    const UINT code_page =
        beside.encoding == text::Encoding::kUtf8 ? CP_UTF8 : CP_ACP;
    const std::wstring wide = win32::ToWide(beside.value, code_page);
    const bool windowless = NamedAs(wide, kWindowlessName);
    if (!windowless && !NamedAs(wide, kSharedName)) return beside;
    const std::size_t folder =
        beside.value.size() - kSharedName.size() - (windowless ? 1 : 0);
    text::Text shared = beside, old = beside;
    shared.value.replace(folder, std::string::npos, kSharedName);
    old.value.replace(folder, std::string::npos, kWindowlessName);
    const std::wstring shared_path =
        win32::SystemPath(win32::ToWide(shared.value, code_page));
    const std::wstring old_path =
        win32::SystemPath(win32::ToWide(old.value, code_page));
    if (!Missing(shared_path) || Missing(old_path)) return shared;
    // Never over a file another run has made meanwhile.
    if (win32::System().MoveFileExW(old_path.c_str(), shared_path.c_str(),
                                    MOVEFILE_WRITE_THROUGH) ||
        !Missing(shared_path))
      return shared;
    return old;
  }
  // A file that is UTF-8 and holds more than ASCII is kept in UTF-8; every
  // other one (CP932 text is no valid UTF-8) goes to the profile functions.
  std::unique_ptr<ProfileFile> Open(const text::Text& path) override {
    const bool utf8_path = path.encoding == text::Encoding::kUtf8;
    const std::wstring wide = win32::SystemPath(
        win32::ToWide(path.value, utf8_path ? CP_UTF8 : CP_ACP));
    std::optional<std::string> bytes = ReadWhole(wide);
    if (bytes && text::HasNonAscii(*bytes) && text::IsUtf8(*bytes))
      return std::make_unique<TextProfileFile>(wide, *bytes,
                                               text::Encoding::kUtf8, utf8_);
    // The profile functions take no path beyond MAX_PATH units. A UTF-16
    // file there is not edited as text: it is left as it is, unread.
    if (wide.starts_with(L"\\\\?\\")) {
      if (bytes && IsUtf16(*bytes)) bytes.reset();
      if (!bytes && Missing(wide)) bytes.emplace();
      return std::make_unique<TextProfileFile>(
          wide, bytes, text::Encoding::kCodePage, locale_.CodePage());
    }
    // The wide profile functions take a path beyond the code page, and a
    // file in UTF-16 (Notepad's "Unicode", either byte order), whose every
    // character they read and write; its values are then UTF-8, those of
    // any other file ANSI.
    return std::make_unique<Win32ProfileFile>(path.value, utf8_path,
                                              bytes && IsUtf16(*bytes));
  }

 private:
  const Locale& locale_;
  const text::CodePage utf8_;  // UTF-8 has no double-byte rule
};

}  // namespace

std::unique_ptr<Profiles> MakeProfiles(const Locale& locale) {
  return std::make_unique<Win32Profiles>(locale);
}

}  // namespace tagclip::platform
