// The Win32 calls whose failure the program must survive, called through a
// table that tests can override to make one fail, and the translation of
// GetLastError for leaving the platform layer (Win32).
#pragma once

#include <windows.h>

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

}  // namespace tagclip::platform::win32
