// The user's locale from the environment: number separators, and the
// program's own texts in UTF-8, the text of the Linux program whatever the
// locale's code set (POSIX).
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/posix/convert.h"

namespace tagclip::platform {
namespace {

// A separator of the numeric locale in UTF-8: nl_langinfo gives it in that
// locale's own code set (0xA0 in fr_FR, ISO-8859-1). Nothing when the code
// set cannot be converted.
std::optional<std::string> SeparatorInUtf8(const char* bytes,
                                           const char* codeset) {
  return posix::Convert(bytes != nullptr ? bytes : "", codeset, "UTF-8");
}

class PosixLocale final : public Locale {
 public:
  PosixLocale() {
    code_page_ = text::CodePage::Utf8();
    std::setlocale(LC_ALL, "");
    // The numeric part of the locale may come from another locale than the
    // characters' (LC_NUMERIC): its separators are read with its own code
    // set.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::unique_ptr<std::remove_pointer_t<locale_t>, void (*)(locale_t)> loc(
        ::newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK,
                    numeric != nullptr ? numeric : "C", nullptr),
        ::freelocale);
    if (!loc) return;
    const char* codeset = ::nl_langinfo_l(CODESET, loc.get());
    // However long: fr_FR.UTF-8 groups with U+202F, three bytes.
    group_separator_ =
        SeparatorInUtf8(::nl_langinfo_l(THOUSEP, loc.get()), codeset)
            .value_or(std::string());
    std::optional<std::string> decimal =
        SeparatorInUtf8(::nl_langinfo_l(RADIXCHAR, loc.get()), codeset);
    if (decimal && !decimal->empty()) decimal_separator_ = std::move(*decimal);
  }

  void UpperCase(std::string& bytes) const override {
    text::UpperCaseAscii(bytes);
  }

  std::string FromCp932(std::string_view cp932) const override {
    if (auto s = posix::Convert(cp932, "CP932", "UTF-8")) return *s;
    return std::string(cp932);
  }
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<PosixLocale>(); }

}  // namespace tagclip::platform
