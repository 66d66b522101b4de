// The user's locale: lead bytes of the ANSI code page, the number
// separators and upper-casing (Win32).
#include "platform/locale.h"

#include <windows.h>

#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

class Win32Locale final : public Locale {
 public:
  Win32Locale() : Locale(",") {
    CPINFO info;
    if (::GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2) {
      // LeadByte holds ranges as pairs of first and last byte, ended by 0 0.
      for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
          code_page_.SetLeadByte(static_cast<unsigned char>(b));
    }
    // A two-byte buffer takes a one-byte separator and its terminator; a
    // longer setting makes the call fail, and "," stays.
    char buf[2] = {};
    if (::GetLocaleInfoA(::GetThreadLocale(), LOCALE_STHOUSAND, buf, 2) != 0)
      group_separator_.assign(buf[0] == '\0' ? 0 : 1, buf[0]);
    // The decimal separator is at most three characters and a terminator.
    char decimal[16] = {};
    if (::GetLocaleInfoA(::GetThreadLocale(), LOCALE_SDECIMAL, decimal,
                         sizeof decimal) != 0 &&
        decimal[0] != '\0')
      decimal_separator_ = decimal;
  }

  void UpperCase(std::string& bytes) const override {
    if (bytes.empty()) return;
    std::string copy = bytes;
    DWORD n = ::CharUpperBuffA(copy.data(), static_cast<DWORD>(copy.size()));
    // Wine's CharUpperBuffA goes through UTF-16 and back, so a malformed
    // double-byte sequence can come back shorter; positions must keep.
    if (n == copy.size()) {
      bytes = std::move(copy);
      return;
    }
    text::UpperCaseAscii(bytes);
  }

  // The system's ANSI strings are CP932 where the program was made for; the
  // texts go out unconverted everywhere, as the program always wrote them.
  std::string FromCp932(std::string_view cp932) const override {
    return std::string(cp932);
  }

  // Beyond code page 932 the Japanese texts' bytes would be other
  // characters.
  bool ShowsJapanese() const override {
    return win32::System().GetACP() == 932;
  }
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<Win32Locale>(); }

}  // namespace tagclip::platform
