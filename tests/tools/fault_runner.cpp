// The Windows program with chosen system calls failing, for the tests under
// Wine: TAGCLIP_FAULT="Call:N:Error,..." makes the N-th call of Call (every
// call when N is 0) fail with GetLastError() == Error; the run is otherwise
// the program's own (Win32).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/program.h"
#include "platform/win32/syscall.h"

namespace {

using tagclip::platform::win32::RealSystem;
using tagclip::platform::win32::System;

struct Fault {
  long nth = -1;  // -1: the call never fails
  DWORD error = 0;
  long calls = 0;
  // Whether this call is the one to fail; sets the error when it is.
  bool Strikes() {
    ++calls;
    if (nth < 0 || (nth != 0 && calls != nth)) return false;
    ::SetLastError(error);
    return true;
  }
};

Fault create_file, read_file, open_clipboard, empty_clipboard, global_alloc,
    global_lock, set_clipboard_data, write_profile;

HANDLE WINAPI FailingCreateFileA(LPCSTR a, DWORD b, DWORD c,
                                 LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f,
                                 HANDLE g) {
  if (create_file.Strikes()) return INVALID_HANDLE_VALUE;
  return RealSystem().CreateFileA(a, b, c, d, e, f, g);
}
BOOL WINAPI FailingReadFile(HANDLE a, LPVOID b, DWORD c, LPDWORD d,
                            LPOVERLAPPED e) {
  if (read_file.Strikes()) return FALSE;
  return RealSystem().ReadFile(a, b, c, d, e);
}
BOOL WINAPI FailingOpenClipboard(HWND a) {
  if (open_clipboard.Strikes()) return FALSE;
  return RealSystem().OpenClipboard(a);
}
BOOL WINAPI FailingEmptyClipboard() {
  if (empty_clipboard.Strikes()) return FALSE;
  return RealSystem().EmptyClipboard();
}
HGLOBAL WINAPI FailingGlobalAlloc(UINT a, SIZE_T b) {
  if (global_alloc.Strikes()) return nullptr;
  return RealSystem().GlobalAlloc(a, b);
}
LPVOID WINAPI FailingGlobalLock(HGLOBAL a) {
  if (global_lock.Strikes()) return nullptr;
  return RealSystem().GlobalLock(a);
}
HANDLE WINAPI FailingSetClipboardData(UINT a, HANDLE b) {
  if (set_clipboard_data.Strikes()) return nullptr;
  return RealSystem().SetClipboardData(a, b);
}
BOOL WINAPI FailingWritePrivateProfileStringA(LPCSTR a, LPCSTR b, LPCSTR c,
                                              LPCSTR d) {
  // The flush (no section, key or value) is no write of an entry.
  if (a != nullptr && write_profile.Strikes()) return FALSE;
  return RealSystem().WritePrivateProfileStringA(a, b, c, d);
}

Fault* FaultNamed(const std::string& name) {
  if (name == "CreateFileA") return &create_file;
  if (name == "ReadFile") return &read_file;
  if (name == "OpenClipboard") return &open_clipboard;
  if (name == "EmptyClipboard") return &empty_clipboard;
  if (name == "GlobalAlloc") return &global_alloc;
  if (name == "GlobalLock") return &global_lock;
  if (name == "SetClipboardData") return &set_clipboard_data;
  if (name == "WritePrivateProfileStringA") return &write_profile;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const char* spec = std::getenv("TAGCLIP_FAULT");
  for (std::string rest = spec ? spec : ""; !rest.empty();) {
    std::string item = rest.substr(0, rest.find(','));
    rest.erase(0, item.size() + (item.size() < rest.size() ? 1 : 0));
    std::size_t colon1 = item.find(':'), colon2 = item.rfind(':');
    Fault* fault = FaultNamed(item.substr(0, colon1));
    if (fault == nullptr || colon1 == colon2) return 99;  // a test's mistake
    fault->nth = std::atol(item.c_str() + colon1 + 1);
    fault->error = static_cast<DWORD>(std::atol(item.c_str() + colon2 + 1));
  }
  auto& table = System();
  table.CreateFileA = FailingCreateFileA;
  table.ReadFile = FailingReadFile;
  table.OpenClipboard = FailingOpenClipboard;
  table.EmptyClipboard = FailingEmptyClipboard;
  table.GlobalAlloc = FailingGlobalAlloc;
  table.GlobalLock = FailingGlobalLock;
  table.SetClipboardData = FailingSetClipboardData;
  table.WritePrivateProfileStringA = FailingWritePrivateProfileStringA;
  return tagclip::driver::RunProgram(argc, argv);
}
