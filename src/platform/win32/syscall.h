// The Win32 calls of the layer in one table of named entries that a test's
// fault injector can make fail, the translation of GetLastError for leaving the
// platform layer, and a kernel handle that closes itself (Win32).
#pragma once

#include <windows.h>

#include <utility>

#include "base/status.h"
#include "base/syscall.h"

namespace tagclip::platform::win32 {

// Where the calls leave their error.
struct LastErrorPlace {
  static int Get() { return static_cast<int>(::GetLastError()); }
  static void Set(int error) { ::SetLastError(static_cast<DWORD>(error)); }
};

// An entry of the table, named: it fails when a test's fault injector says
// so, with SetLastError.
template <typename Function>
using Syscall = base::Syscall<Function, LastErrorPlace>;

// Every system call the layer makes, each with the value it returns on
// failure. The backends call the system only through System(), but for
// GetLastError and SetLastError, which are where the entries leave their
// error, and the methods of the COM objects the table's calls give (the
// shell link), which are reached through the objects' own interfaces.
struct Syscalls {
  Syscall<decltype(&::CreateFileA)> CreateFileA;
  Syscall<decltype(&::ReadFile)> ReadFile;
  Syscall<decltype(&::SetFilePointerEx)> SetFilePointerEx;
  Syscall<decltype(&::GetFileType)> GetFileType;
  Syscall<decltype(&::GetFileAttributesExA)> GetFileAttributesExA;
  Syscall<decltype(&::GetFullPathNameA)> GetFullPathNameA;
  Syscall<decltype(&::CloseHandle)> CloseHandle;
  Syscall<decltype(&::OpenClipboard)> OpenClipboard;
  Syscall<decltype(&::EmptyClipboard)> EmptyClipboard;
  Syscall<decltype(&::SetClipboardData)> SetClipboardData;
  Syscall<decltype(&::CloseClipboard)> CloseClipboard;
  Syscall<decltype(&::GlobalAlloc)> GlobalAlloc;
  Syscall<decltype(&::GlobalLock)> GlobalLock;
  Syscall<decltype(&::GlobalUnlock)> GlobalUnlock;
  Syscall<decltype(&::GlobalFree)> GlobalFree;
  Syscall<decltype(&::RegisterClassExA)> RegisterClassExA;
  Syscall<decltype(&::CreateWindowExA)> CreateWindowExA;
  Syscall<decltype(&::DestroyWindow)> DestroyWindow;
  Syscall<decltype(&::MultiByteToWideChar)> MultiByteToWideChar;
  Syscall<decltype(&::GetLocaleInfoA)> GetLocaleInfoA;
  Syscall<decltype(&::GetThreadLocale)> GetThreadLocale;
  Syscall<decltype(&::CharUpperBuffA)> CharUpperBuffA;
  Syscall<decltype(&::GetUserDefaultLCID)> GetUserDefaultLCID;
  Syscall<decltype(&::GetSystemDefaultLCID)> GetSystemDefaultLCID;
  Syscall<decltype(&::GetACP)> GetACP;
  Syscall<decltype(&::GetTickCount)> GetTickCount;
  Syscall<decltype(&::Sleep)> Sleep;
  Syscall<decltype(&::GetPrivateProfileStringA)> GetPrivateProfileStringA;
  Syscall<decltype(&::WritePrivateProfileStringA)> WritePrivateProfileStringA;
  Syscall<decltype(&::GetModuleHandleA)> GetModuleHandleA;
  Syscall<decltype(&::GetStdHandle)> GetStdHandle;
  Syscall<decltype(&::WriteFile)> WriteFile;
  Syscall<decltype(&::GetEnvironmentVariableA)> GetEnvironmentVariableA;
  // Without the inserts, which the layer never passes: the x64 va_list
  // carries an attribute that a template argument drops (GCC warns).
  Syscall<DWORD (*)(DWORD flags, LPCVOID source, DWORD message, DWORD language,
                    LPSTR buffer, DWORD size)>
      FormatMessageA;
  Syscall<decltype(&::LocalFree)> LocalFree;
  Syscall<decltype(&::CreateThread)> CreateThread;
  Syscall<decltype(&::WaitForSingleObject)> WaitForSingleObject;
  // Names and settings beyond the ANSI code page, and the failure report
  // shown in Unicode.
  Syscall<decltype(&::GetCommandLineW)> GetCommandLineW;
  Syscall<decltype(&::GetCPInfoExA)> GetCPInfoExA;
  Syscall<decltype(&::WideCharToMultiByte)> WideCharToMultiByte;
  Syscall<decltype(&::GetFileAttributesExW)> GetFileAttributesExW;
  Syscall<decltype(&::CreateFileW)> CreateFileW;
  Syscall<decltype(&::GetFullPathNameW)> GetFullPathNameW;
  Syscall<decltype(&::GetModuleFileNameW)> GetModuleFileNameW;
  Syscall<decltype(&::GetPrivateProfileStringW)> GetPrivateProfileStringW;
  Syscall<decltype(&::WritePrivateProfileStringW)> WritePrivateProfileStringW;
  Syscall<decltype(&::GetFileSizeEx)> GetFileSizeEx;
  Syscall<decltype(&::MoveFileExW)> MoveFileExW;
  Syscall<decltype(&::DeleteFileW)> DeleteFileW;
  Syscall<decltype(&::GetConsoleMode)> GetConsoleMode;
  Syscall<decltype(&::WriteConsoleW)> WriteConsoleW;
  Syscall<decltype(&::MessageBoxW)> MessageBoxW;
  // The processors the file work may use.
  Syscall<decltype(&::GetCurrentProcess)> GetCurrentProcess;
  Syscall<decltype(&::GetProcessAffinityMask)> GetProcessAffinityMask;
  // The Send To entry: the shell's DLLs loaded only when it is asked for,
  // their functions and interfaces called through what these give.
  Syscall<decltype(&::LoadLibraryW)> LoadLibraryW;
  Syscall<decltype(&::GetProcAddress)> GetProcAddress;
  Syscall<decltype(&::FreeLibrary)> FreeLibrary;
  Syscall<decltype(&::lstrcmpiW)> lstrcmpiW;
  Syscall<decltype(&::GetShortPathNameW)> GetShortPathNameW;
  // Names as the disk holds them.
  Syscall<decltype(&::GetLongPathNameW)> GetLongPathNameW;
  // The settings file's sections, each a kind when it lists extensions.
  Syscall<decltype(&::GetPrivateProfileSectionNamesA)>
      GetPrivateProfileSectionNamesA;
  Syscall<decltype(&::GetPrivateProfileSectionNamesW)>
      GetPrivateProfileSectionNamesW;
  // A file's own name as its folder holds it.
  Syscall<decltype(&::FindFirstFileW)> FindFirstFileW;
  Syscall<decltype(&::FindClose)> FindClose;
};

// The table.
const Syscalls& System();

// The error of the call that just failed.
inline base::Status LastError() {
  DWORD error = ::GetLastError();
  return base::Status::Failed(
      static_cast<int>(error),
      error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY);
}

// A kernel object's handle (a file, a thread), closed on every path. Neither
// of the system's two "no handle" values, nullptr (CreateThread) and
// INVALID_HANDLE_VALUE (CreateFileA), is ever closed.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (valid()) System().CloseHandle(handle_);
  }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace tagclip::platform::win32
