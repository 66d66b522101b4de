// The table of the Win32 calls that tests can make fail (Win32).
#include "platform/win32/syscall.h"

namespace tagclip::platform::win32 {
namespace {

const Syscalls kReal = {
    ::CreateFileA,
    ::ReadFile,
    ::OpenClipboard,
    ::EmptyClipboard,
    ::GlobalAlloc,
    ::GlobalLock,
    ::SetClipboardData,
    ::WritePrivateProfileStringA,
    ::GetCommandLineW,
    ::GetCPInfoExA,
    ::MultiByteToWideChar,
    ::WideCharToMultiByte,
    ::GetFileAttributesExW,
    ::CreateFileW,
    ::GetFullPathNameW,
    ::GetModuleFileNameW,
    ::GetPrivateProfileStringW,
    ::WritePrivateProfileStringW,
    ::GetFileSizeEx,
    ::WriteFile,
    ::MoveFileExW,
    ::DeleteFileW,
    ::GetConsoleMode,
    ::WriteConsoleW,
    ::MessageBoxW,
};

Syscalls table = kReal;

}  // namespace

Syscalls& System() { return table; }
const Syscalls& RealSystem() { return kReal; }

}  // namespace tagclip::platform::win32
