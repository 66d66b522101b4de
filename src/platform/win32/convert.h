// Conversions between the ANSI code page, UTF-16 and UTF-8, never with a
// best-fit look-alike, and paths for the wide file functions (Win32).
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tagclip::platform::win32 {

// The program's own texts are CP932, whatever the ANSI code page.
inline constexpr UINT kCp932 = 932;

// `bytes` of `code_page` as UTF-16; a sequence the code page lacks becomes
// its default character, as the system reads it.
std::wstring ToWide(std::string_view bytes, UINT code_page);

// UTF-16 as bytes of `code_page`: UTF-8 exactly, an ANSI code page with "?"
// for every character it lacks, never a look-alike (no "\\" for a yen sign).
std::string FromWide(std::wstring_view wide, UINT code_page);

// UTF-16 as WTF-8: UTF-8, where a lone surrogate (which UTF-8 cannot hold)
// becomes its own three-byte form. That is no valid UTF-8, so such a name is
// told apart and never taken for the one with U+FFFD in its place.
std::string ToWtf8(std::wstring_view wide);

// The ANSI bytes of `wide` when the code page holds every character of it
// exactly: no look-alike, no default character, and back to the same UTF-16.
std::optional<std::string> ToAnsiExactly(std::wstring_view wide);

// Whether `units`, a path's length in characters of its encoding, is beyond
// what the plain form of a path takes: MAX_PATH units with the terminator,
// and for a folder 12 fewer (room for an 8.3 name in it).
inline bool BeyondPlainPath(std::size_t units) {
  return units >= MAX_PATH - 12;
}

// A full path for the wide file functions: beyond the length the plain form
// allows, the long form ("\\\\?\\C:\\...", "\\\\?\\UNC\\server\\...") of its
// full path; otherwise the path as it is.
std::wstring SystemPath(const std::wstring& path);

// The full path of `path` by the system's own rule; nothing when it cannot
// tell it (its error is left in GetLastError).
std::optional<std::wstring> FullPathOf(const std::wstring& path);

// `full`, the full path of an existing entry, with each component as the
// disk holds it: its long name, in the disk's letter case (HOLI~PFX.PNG
// typed for Holiday 🌸.png, X.PNG for x.png); `full` as it is where the
// system cannot tell.
std::wstring AsOnDisk(const std::wstring& full);

}  // namespace tagclip::platform::win32
