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
    ::GetProcessAffinityMask,
};

Syscalls table = kReal;

}  // namespace

Syscalls& System() { return table; }
const Syscalls& RealSystem() { return kReal; }

}  // namespace tagclip::platform::win32
