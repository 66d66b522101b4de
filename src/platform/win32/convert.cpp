// Conversions between the ANSI code page, UTF-16 and UTF-8, and long paths
// for the wide file functions (Win32).
#include "platform/win32/convert.h"

#include "platform/win32/syscall.h"
#include "text/utf8.h"

namespace tagclip::platform::win32 {

std::wstring ToWide(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int units = System().MultiByteToWideChar(code_page, 0, bytes.data(),
                                                 size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0)
    System().MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(),
                                 units);
  return wide;
}

namespace {

// `wide` as bytes of `code_page`; `lossy` tells whether the default
// character stood in for one the code page lacks.
std::string Narrow(std::wstring_view wide, UINT code_page, bool* lossy) {
  if (lossy) *lossy = false;
  if (wide.empty()) return {};
  const int units = static_cast<int>(wide.size());
  BOOL used_default = FALSE;
  // UTF-8 takes neither flag nor default character, nor does an ANSI code
  // page that is UTF-8 (the system's "Unicode UTF-8" setting): a refused
  // call is made again without them.
  for (bool plain : {code_page == CP_UTF8, true}) {
    const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = plain ? nullptr : "?";
    BOOL* used = plain ? nullptr : &used_default;
    const int size = System().WideCharToMultiByte(
        code_page, flags, wide.data(), units, nullptr, 0, fallback, used);
    if (size <= 0) continue;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    System().WideCharToMultiByte(code_page, flags, wide.data(), units,
                                 bytes.data(), size, fallback, used);
    if (lossy) *lossy = used_default != FALSE;
    return bytes;
  }
  if (lossy) *lossy = true;
  return {};
}

}  // namespace

std::string FromWide(std::wstring_view wide, UINT code_page) {
  return Narrow(wide, code_page, nullptr);
}

std::string ToWtf8(std::wstring_view wide) {
  // wchar_t is UTF-16 on Windows.
  const std::u16string_view units(
      reinterpret_cast<const char16_t*>(wide.data()), wide.size());
  std::string out;
  for (std::size_t i = 0, n; i < units.size(); i += n)
    text::AppendCodePoint(out, text::Utf16CodePointAt(units, i, n));
  return out;
}

std::optional<std::string> ToAnsiExactly(std::wstring_view wide) {
  bool lossy = false;
  std::string ansi = Narrow(wide, CP_ACP, &lossy);
  if (wide.empty()) return ansi;
  // Without best fit a character the code page lacks becomes "?", and the
  // check on the way back catches what still maps to another character.
  if (lossy || ToWide(ansi, CP_ACP) != wide) return std::nullopt;
  return ansi;
}

std::optional<std::wstring> FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD n = System().GetFullPathNameW(
        path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return std::nullopt;
    // Too small a buffer gives the size needed, the terminator included.
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

namespace {

// What a call that fills a buffer with a path gives for `path`, the buffer
// grown until the answer fits; nothing when it fails.
template <typename Call>
std::optional<std::wstring> PathQuery(const Call& call,
                                      const std::wstring& path) {
  std::wstring answer(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD n =
        call(path.c_str(), answer.data(), static_cast<DWORD>(answer.size()));
    if (n == 0) return std::nullopt;
    if (n < answer.size()) {
      answer.resize(n);
      return answer;
    }
    answer.resize(n);
  }
}

}  // namespace

std::wstring AsOnDisk(const std::wstring& full) {
  // The long form of the short form: the system spells every component of
  // it as the folder holds it (a long form alone may keep the case typed).
  const std::wstring system = SystemPath(full);
  std::wstring path = system;
  // Wine gives the long form of a short one in the long form (\\?\) short
  // still: there the long form alone.
  if (!system.starts_with(L"\\\\?\\"))
    if (std::optional<std::wstring> short_form =
            PathQuery(System().GetShortPathNameW, system))
      path = *short_form;
  std::optional<std::wstring> long_form =
      PathQuery(System().GetLongPathNameW, path);
  if (!long_form) return full;
  // The long form (\\?\) was this program's own doing: the plain one back.
  if (system != full) {
    if (long_form->starts_with(L"\\\\?\\UNC\\"))
      return L"\\\\" + long_form->substr(8);
    if (long_form->starts_with(L"\\\\?\\")) return long_form->substr(4);
  }
  return *long_form;
}

std::wstring SystemPath(const std::wstring& path) {
  if (!BeyondPlainPath(path.size()) || path.starts_with(L"\\\\?\\") ||
      path.starts_with(L"\\\\.\\"))
    return path;
  std::optional<std::wstring> full = FullPathOf(path);
  if (!full || full->starts_with(L"\\\\?\\") || full->starts_with(L"\\\\.\\"))
    return full.value_or(path);
  if (full->starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
  return L"\\\\?\\" + *full;
}

}  // namespace tagclip::platform::win32
