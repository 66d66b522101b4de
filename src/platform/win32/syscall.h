// The Win32 calls whose failure the program must survive, called through a
// table that tests can override to make one fail, the translation of
// GetLastError for leaving the platform layer, and a kernel handle that
// closes itself (Win32).
#pragma once

#include <windows.h>

#include <utility>

#include "base/status.h"

namespace tagclip::platform::win32 {

struct Syscalls {
  decltype(&::CreateFileA) CreateFileA;
  decltype(&::ReadFile) ReadFile;
  decltype(&::OpenClipboard) OpenClipboard;
  decltype(&::EmptyClipboard) EmptyClipboard;
  decltype(&::GlobalAlloc) GlobalAlloc;
  decltype(&::GlobalLock) GlobalLock;
  decltype(&::SetClipboardData) SetClipboardData;
  decltype(&::WritePrivateProfileStringA) WritePrivateProfileStringA;
  decltype(&::GetProcessAffinityMask) GetProcessAffinityMask;
};

// The table in force; tests replace entries and restore RealSystem().
Syscalls& System();
const Syscalls& RealSystem();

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
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace tagclip::platform::win32
