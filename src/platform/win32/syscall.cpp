// The table of the Win32 calls of the layer (Win32).
#include "platform/win32/syscall.h"

namespace tagclip::platform::win32 {
namespace {

// An adapter for the FormatMessageA entry. That entry's field in Syscalls is a plain pointer to a
// function of six parameters, which the system's own function, with its seventh for the inserts,
// does not match. The parameters here must stay in step with that field, or the table no longer
// compiles.
DWORD FormatMessageWithoutInserts(DWORD flags, LPCVOID source, DWORD message,
                                  DWORD language, LPSTR buffer, DWORD size) {
  // The null stands for the inserts. Flags go through unchanged, so a caller whose message may
  // hold %1 and the like must itself pass FORMAT_MESSAGE_IGNORE_INSERTS, or the call fails for
  // want of arguments.
  return ::FormatMessageA(flags, source, message, language, buffer, size,
                          nullptr);
}

// Filled by position, so the rows must keep the order of the fields in Syscalls. Two neighbours of
// one type, such as GetUserDefaultLCID and GetSystemDefaultLCID, would change places without a
// compile error. The last value follows each call's own convention: CreateFileA gives -1
// (INVALID_HANDLE_VALUE) but CreateThread 0 (null), and WaitForSingleObject -1 (WAIT_FAILED), as
// its 0 means the object was signalled. GlobalFree and LocalFree return null on success, so their
// failure has to be something other than 0.
const Syscalls table = {
    {"CreateFileA", ::CreateFileA, -1},
    {"ReadFile", ::ReadFile, FALSE},
    {"SetFilePointerEx", ::SetFilePointerEx, FALSE},
    {"GetFileType", ::GetFileType, FILE_TYPE_UNKNOWN},
    {"GetFileAttributesExA", ::GetFileAttributesExA, FALSE},
    {"GetFullPathNameA", ::GetFullPathNameA, 0},
    {"CloseHandle", ::CloseHandle, FALSE},
    {"OpenClipboard", ::OpenClipboard, FALSE},
    {"EmptyClipboard", ::EmptyClipboard, FALSE},
    {"SetClipboardData", ::SetClipboardData, 0},
    {"CloseClipboard", ::CloseClipboard, FALSE},
    {"GlobalAlloc", ::GlobalAlloc, 0},
    {"GlobalLock", ::GlobalLock, 0},
    {"GlobalUnlock", ::GlobalUnlock, FALSE},
    {"GlobalFree", ::GlobalFree, -1},
    {"RegisterClassExA", ::RegisterClassExA, 0},
    {"CreateWindowExA", ::CreateWindowExA, 0},
    {"DestroyWindow", ::DestroyWindow, FALSE},
    {"MultiByteToWideChar", ::MultiByteToWideChar, 0},
    {"GetLocaleInfoA", ::GetLocaleInfoA, 0},
    {"GetThreadLocale", ::GetThreadLocale, 0},
    {"CharUpperBuffA", ::CharUpperBuffA, 0},
    {"GetUserDefaultLCID", ::GetUserDefaultLCID, 0},
    {"GetSystemDefaultLCID", ::GetSystemDefaultLCID, 0},
    {"GetACP", ::GetACP, 0},
    {"GetTickCount", ::GetTickCount, 0},
    {"Sleep", ::Sleep, 0},
    {"GetPrivateProfileStringA", ::GetPrivateProfileStringA, 0},
    {"WritePrivateProfileStringA", ::WritePrivateProfileStringA, FALSE},
    {"GetModuleHandleA", ::GetModuleHandleA, 0},
    {"GetStdHandle", ::GetStdHandle, -1},
    {"WriteFile", ::WriteFile, FALSE},
    {"GetEnvironmentVariableA", ::GetEnvironmentVariableA, 0},
    {"FormatMessageA", FormatMessageWithoutInserts, 0},
    {"LocalFree", ::LocalFree, -1},
    {"CreateThread", ::CreateThread, 0},
    {"WaitForSingleObject", ::WaitForSingleObject, -1},
    {"GetCommandLineW", ::GetCommandLineW, 0},
    {"GetCPInfoExA", ::GetCPInfoExA, FALSE},
    {"WideCharToMultiByte", ::WideCharToMultiByte, 0},
    {"GetFileAttributesExW", ::GetFileAttributesExW, FALSE},
    {"CreateFileW", ::CreateFileW, -1},
    {"GetFullPathNameW", ::GetFullPathNameW, 0},
    {"GetModuleFileNameW", ::GetModuleFileNameW, 0},
    {"GetPrivateProfileStringW", ::GetPrivateProfileStringW, 0},
    {"WritePrivateProfileStringW", ::WritePrivateProfileStringW, FALSE},
    {"GetFileSizeEx", ::GetFileSizeEx, FALSE},
    {"MoveFileExW", ::MoveFileExW, FALSE},
    {"DeleteFileW", ::DeleteFileW, FALSE},
    {"GetConsoleMode", ::GetConsoleMode, FALSE},
    {"WriteConsoleW", ::WriteConsoleW, FALSE},
    {"MessageBoxW", ::MessageBoxW, 0},
    {"GetCurrentProcess", ::GetCurrentProcess, 0},
    {"GetProcessAffinityMask", ::GetProcessAffinityMask, FALSE},
    {"LoadLibraryW", ::LoadLibraryW, 0},
    {"GetProcAddress", ::GetProcAddress, 0},
    {"FreeLibrary", ::FreeLibrary, FALSE},
    {"lstrcmpiW", ::lstrcmpiW, 0},
    {"GetShortPathNameW", ::GetShortPathNameW, 0},
    {"GetLongPathNameW", ::GetLongPathNameW, 0},
    {"GetPrivateProfileSectionNamesA", ::GetPrivateProfileSectionNamesA, 0},
    {"GetPrivateProfileSectionNamesW", ::GetPrivateProfileSectionNamesW, 0},
    {"FindFirstFileW", ::FindFirstFileW, -1},
    {"FindClose", ::FindClose, FALSE},
};

}  // namespace

// Hands out the one table by reference, without a copy. It lasts as long as the program, so a
// caller may keep the reference, and being const it lets no caller exchange an entry.
const Syscalls& System() { return table; }

}  // namespace tagclip::platform::win32
