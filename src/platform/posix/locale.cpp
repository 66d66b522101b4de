// The user's locale from the environment: code set, number separators and
// the conversion of the program's own texts (POSIX).
#include "platform/locale.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>

#include "platform/posix/convert.h"

namespace tagclip::platform {
namespace {

class PosixLocale final : public Locale {
 public:
  PosixLocale() {
    std::setlocale(LC_ALL, "");
    codeset_ = posix::LocaleCodeset();
    // A double-byte code set (Shift_JIS, say): its lead bytes are those that
    // begin a character without completing one.
    if (MB_CUR_MAX == 2) {
      for (int b = 0x80; b <= 0xFF; ++b) {
        char c = static_cast<char>(b);
        std::mbstate_t state{};
        if (std::mbrlen(&c, 1, &state) == static_cast<std::size_t>(-2))
          code_page_.SetLeadByte(static_cast<unsigned char>(b));
      }
    }
    // The separators as the locale writes them, however long: fr_FR.UTF-8
    // groups with U+202F, three bytes.
    const std::lconv* conv = std::localeconv();
    if (conv->thousands_sep) group_separator_ = conv->thousands_sep;
    if (conv->decimal_point && *conv->decimal_point)
      decimal_separator_ = conv->decimal_point;
  }

  void UpperCase(std::string& bytes) const override {
    text::UpperCaseAscii(bytes);
  }

  std::string FromCp932(std::string_view cp932) const override {
    if (auto s = posix::Convert(cp932, "CP932", codeset_.c_str())) return *s;
    // A locale that cannot write the text (plain ASCII, say) gets UTF-8.
    if (auto s = posix::Convert(cp932, "CP932", "UTF-8")) return *s;
    return std::string(cp932);
  }

 private:
  std::string codeset_;
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<PosixLocale>(); }

}  // namespace tagclip::platform
