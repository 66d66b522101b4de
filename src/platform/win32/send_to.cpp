// The Send To entry as a shell link made through the shell's own
// interfaces (IShellLinkW, IPersistFile) in the user's Send To folder.
// shell32 and ole32 are loaded only when the entry is asked for, so that a
// drop loads neither (Win32).
#include "platform/send_to.h"

#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

// The shortcut's name in the menu.
constexpr wchar_t kLinkName[] = L"tagclip.lnk";

// A failed HRESULT as the system's error number where it wraps one.
base::Status Failed(HRESULT result) {
  if (HRESULT_FACILITY(result) == FACILITY_WIN32)
    return base::Status::Failed(HRESULT_CODE(result));
  return base::Status::Failed(static_cast<int>(result),
                              result == E_OUTOFMEMORY);
}

// A DLL loaded for a while, and freed.
class Library {
 public:
  explicit Library(const wchar_t* name)
      : module_(win32::System().LoadLibraryW(name)) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (module_ != nullptr) win32::System().FreeLibrary(module_);
  }
  // The function `name` of the DLL as `Function`, or nullptr.
  template <typename Function>
  Function Get(const char* name) const {
    if (module_ == nullptr) return nullptr;
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(win32::System().GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// A COM interface pointer, released when the object goes.
template <typename Interface>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// The shell's functions the entry needs, loaded for one piece of work, with
// COM started on this thread for that long.
class Shell {
 public:
  Shell() : shell32_(L"shell32.dll"), ole32_(L"ole32.dll") {
    known_folder_ =
        shell32_.Get<decltype(&::SHGetKnownFolderPath)>("SHGetKnownFolderPath");
    folder_path_ =
        shell32_.Get<decltype(&::SHGetFolderPathW)>("SHGetFolderPathW");
    task_free_ = ole32_.Get<decltype(&::CoTaskMemFree)>("CoTaskMemFree");
    create_ = ole32_.Get<decltype(&::CoCreateInstance)>("CoCreateInstance");
    auto initialize = ole32_.Get<decltype(&::CoInitializeEx)>("CoInitializeEx");
    uninitialize_ = ole32_.Get<decltype(&::CoUninitialize)>("CoUninitialize");
    if (initialize && uninitialize_ && create_)
      started_ = SUCCEEDED(initialize(
          nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    if (started_) uninitialize_();
  }

  // The user's Send To folder, wherever it has been moved; the older call
  // where the system has no known folders (before Vista).
  base::Result<std::wstring> SendToFolder() const {
    if (known_folder_ && task_free_) {
      PWSTR path = nullptr;
      HRESULT result = known_folder_(FOLDERID_SendTo, 0, nullptr, &path);
      std::optional<std::wstring> folder;
      if (SUCCEEDED(result) && path != nullptr) folder.emplace(path);
      task_free_(path);
      if (!folder) return Failed(result);
      return *folder;
    }
    if (!folder_path_) return base::Status::Failed(ERROR_PROC_NOT_FOUND);
    wchar_t path[MAX_PATH];
    HRESULT result =
        folder_path_(nullptr, CSIDL_SENDTO, nullptr, SHGFP_TYPE_CURRENT, path);
    if (FAILED(result)) return Failed(result);
    return std::wstring(path);
  }

  // A new shell link, with its file interface.
  base::Status MakeLink(Com<IShellLinkW>& link, Com<IPersistFile>& file) const {
    if (!started_) return base::Status::Failed(ERROR_PROC_NOT_FOUND);
    HRESULT result = create_(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IShellLinkW, link.out());
    if (SUCCEEDED(result))
      result = link->QueryInterface(IID_IPersistFile, file.out());
    if (FAILED(result)) return Failed(result);
    return {};
  }

 private:
  Library shell32_;
  Library ole32_;
  decltype(&::SHGetKnownFolderPath) known_folder_ = nullptr;
  decltype(&::SHGetFolderPathW) folder_path_ = nullptr;
  decltype(&::CoTaskMemFree) task_free_ = nullptr;
  decltype(&::CoCreateInstance) create_ = nullptr;
  decltype(&::CoUninitialize) uninitialize_ = nullptr;
  bool started_ = false;
};

// The running program's path, whole.
std::wstring OwnPath() {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD n = win32::System().GetModuleFileNameW(
        nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The long form of `path` with the case the disk holds, or `path` where the
// system cannot tell it.
std::wstring LongPath(const std::wstring& path) {
  std::wstring full(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD n = win32::System().GetLongPathNameW(path.c_str(), full.data(),
                                               static_cast<DWORD>(full.size()));
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

// The short (8.3) form of `path`, or nothing where the system has none.
std::optional<std::wstring> ShortPath(const std::wstring& path) {
  std::wstring short_path(MAX_PATH + 1, L'\0');
  DWORD n = win32::System().GetShortPathNameW(
      path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  if (n == 0 || n >= short_path.size()) return std::nullopt;
  short_path.resize(n);
  return short_path;
}

// Whether two paths name the same file, letters in either case.
bool Same(const std::wstring& a, const std::wstring& b) {
  return win32::System().lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// `wide` in the ANSI code page where it holds it exactly, else UTF-8.
text::Text ProgramText(const std::wstring& wide) {
  if (std::optional<std::string> ansi = win32::ToAnsiExactly(wide))
    return {std::move(*ansi)};
  return {win32::FromWide(wide, CP_UTF8), text::Encoding::kUtf8};
}

class Win32SendTo final : public SendTo {
 public:
  bool Offered() const override { return true; }

  base::Result<Entry> Find() const override {
    Shell shell;
    base::Result<std::wstring> link = LinkPath(shell);
    if (!link) return link.status();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!win32::System().GetFileAttributesExW(link->c_str(),
                                              GetFileExInfoStandard, &data)) {
      const base::Status missing = win32::LastError();
      if (missing.error() == ERROR_FILE_NOT_FOUND ||
          missing.error() == ERROR_PATH_NOT_FOUND)
        return Entry{};
      return missing;
    }
    // A shortcut whose target cannot be read back points elsewhere, to a
    // program not known.
    Entry entry{Points::kElsewhere, {}};
    std::optional<std::wstring> target = Target(shell, *link);
    if (!target) return entry;
    if (Same(*target, LongPath(OwnPath()))) entry.points = Points::kHere;
    entry.target = ProgramText(*target);
    return entry;
  }

  // The one shortcut, made anew over one that pointed elsewhere.
  base::Status Add() override {
    Shell shell;
    base::Result<std::wstring> link = LinkPath(shell);
    if (!link) return link.status();
    const std::wstring program = LongPath(OwnPath());
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    if (base::Status made = Save(shell, *link, program, folder); !made)
      return made;
    // Wine keeps a shortcut's target in the ANSI code page only: where that
    // lost characters, the target and folder go in their short forms,
    // which it holds.
    std::optional<std::wstring> saved = Target(shell, *link);
    if (saved && Same(*saved, program)) return {};
    std::optional<std::wstring> short_program = ShortPath(program),
                                short_folder = ShortPath(folder);
    if (!short_program || !short_folder) return {};
    return Save(shell, *link, *short_program, *short_folder);
  }

  base::Status Remove() override {
    Shell shell;
    base::Result<std::wstring> link = LinkPath(shell);
    if (!link) return link.status();
    if (!win32::System().DeleteFileW(link->c_str())) return win32::LastError();
    return {};
  }

 private:
  // The program the shortcut at `link` starts, in its long form; nothing
  // when it cannot be read back.
  static std::optional<std::wstring> Target(const Shell& shell,
                                            const std::wstring& link) {
    Com<IShellLinkW> shell_link;
    Com<IPersistFile> file;
    if (!shell.MakeLink(shell_link, file) ||
        FAILED(file->Load(link.c_str(), STGM_READ)))
      return std::nullopt;
    std::wstring target(32768, L'\0');
    if (shell_link->GetPath(target.data(), static_cast<int>(target.size()),
                            nullptr, SLGP_RAWPATH) != S_OK)
      return std::nullopt;
    target.resize(target.find(L'\0'));
    return LongPath(target);
  }

  // Writes the shortcut at `link`: it starts `program` in `folder`, with
  // the program's icon.
  static base::Status Save(const Shell& shell, const std::wstring& link,
                           const std::wstring& program,
                           const std::wstring& folder) {
    Com<IShellLinkW> shell_link;
    Com<IPersistFile> file;
    if (base::Status made = shell.MakeLink(shell_link, file); !made)
      return made;
    HRESULT result = shell_link->SetPath(program.c_str());
    if (SUCCEEDED(result))
      result = shell_link->SetWorkingDirectory(folder.c_str());
    if (SUCCEEDED(result))
      result = shell_link->SetIconLocation(program.c_str(), 0);
    if (SUCCEEDED(result)) result = shell_link->SetDescription(L"tagclip");
    if (SUCCEEDED(result)) result = file->Save(link.c_str(), TRUE);
    if (FAILED(result)) return Failed(result);
    return {};
  }

  static base::Result<std::wstring> LinkPath(const Shell& shell) {
    base::Result<std::wstring> folder = shell.SendToFolder();
    if (!folder) return folder.status();
    return *folder + L"\\" + kLinkName;
  }
};

}  // namespace

std::unique_ptr<SendTo> MakeSendTo() { return std::make_unique<Win32SendTo>(); }

}  // namespace tagclip::platform
