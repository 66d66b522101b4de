// The user's locale: lead bytes of the ANSI code page, the number
// separators and upper-casing, for ANSI text and for UTF-8 text (Win32).
#include "platform/locale.h"

#include <windows.h>

#include <memory>

#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

// The same locale for text in UTF-8: no double-byte rule (no byte of a
// UTF-8 sequence is ASCII), the separators converted, ASCII upper-casing
// (the placeholders are ASCII, and the length must keep).
class Utf8Locale final : public Locale {
 public:
  explicit Utf8Locale(const Locale& ansi) : ansi_(ansi) {
    code_page_ = text::CodePage::Utf8();
    group_separator_ = ansi.ToUtf8(ansi.GroupSeparator());
    decimal_separator_ = ansi.ToUtf8(ansi.DecimalSeparator());
  }

  void UpperCase(std::string& bytes) const override {
    text::UpperCaseAscii(bytes);
  }
  std::string FromCp932(std::string_view cp932) const override {
    return win32::FromWide(win32::ToWide(cp932, win32::kCp932), CP_UTF8);
  }
  const Locale& ForText(text::Encoding encoding) const override {
    return encoding == text::Encoding::kUtf8 ? *this : ansi_;
  }
  bool HoldsCharacter(std::string_view character) const override {
    return win32::ToAnsiExactly(win32::ToWide(character, CP_UTF8)).has_value();
  }

 private:
  const Locale& ansi_;
};

class Win32Locale final : public Locale {
 public:
  Win32Locale() : Locale(",") {
    CPINFOEXA info;
    if (win32::System().GetCPInfoExA(CP_ACP, 0, &info))
      ansi_code_page_ = info.CodePage;
    if (ansi_code_page_ != 0 && info.MaxCharSize == 2) {
      // LeadByte holds ranges as pairs of first and last byte, ended by 0 0.
      for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
          code_page_.SetLeadByte(static_cast<unsigned char>(b));
    }
    // A two-byte buffer takes a one-byte separator and its terminator; a
    // longer setting makes the call fail, and "," stays.
    char buf[2] = {};
    if (win32::System().GetLocaleInfoA(win32::System().GetThreadLocale(),
                                       LOCALE_STHOUSAND, buf, 2) != 0)
      group_separator_.assign(buf[0] == '\0' ? 0 : 1, buf[0]);
    // The decimal separator is at most three characters and a terminator.
    char decimal[16] = {};
    if (win32::System().GetLocaleInfoA(win32::System().GetThreadLocale(),
                                       LOCALE_SDECIMAL, decimal,
                                       sizeof decimal) != 0 &&
        decimal[0] != '\0')
      decimal_separator_ = decimal;
    utf8_ = std::make_unique<Utf8Locale>(*this);
  }

  void UpperCase(std::string& bytes) const override {
    if (bytes.empty()) return;
    std::string copy = bytes;
    DWORD n = win32::System().CharUpperBuffA(copy.data(),
                                             static_cast<DWORD>(copy.size()));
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

  const Locale& ForText(text::Encoding encoding) const override {
    if (encoding == text::Encoding::kUtf8) return *utf8_;
    return *this;
  }
  std::string ToUtf8(std::string_view ansi) const override {
    return win32::FromWide(win32::ToWide(ansi, CP_ACP), CP_UTF8);
  }
  std::string FromUtf8(std::string_view utf8) const override {
    return win32::FromWide(win32::ToWide(utf8, CP_UTF8), CP_ACP);
  }
  // Only code page 932 holds the Japanese texts (CP932 bytes read in another
  // code page show as garbage in Notepad).
  bool ShowsJapanese() const override { return ansi_code_page_ == 932; }

 private:
  UINT ansi_code_page_ = 0;
  std::unique_ptr<Utf8Locale> utf8_;  // made last, from the rest
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<Win32Locale>(); }

}  // namespace tagclip::platform
