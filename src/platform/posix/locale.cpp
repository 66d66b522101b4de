// The user's locale from the environment: number separators, and the
// program's own texts in UTF-8, the text of the Linux program whatever the
// locale's code set (POSIX).
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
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

// Whether the locale of messages, as the environment names it (LC_ALL, else
// LC_MESSAGES, else LANG), is of the Japanese language: "ja", "ja_JP",
// "ja_JP.EUC-JP". Read from the names, so that a locale the system lacks
// still gives the user's language.
bool MessagesInJapanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') continue;
    const std::string_view locale = value;
    return locale.starts_with("ja") &&
           (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' ||
            locale[2] == '@');
  }
  return false;
}

class PosixLocale final : public Locale {
 public:
  PosixLocale() {
    code_page_ = text::CodePage::Utf8();
    // Only the parts of the locale the program reads, each loaded from its
    // own file: the characters, the numbers and the system's messages.
    for (int category : {LC_CTYPE, LC_NUMERIC, LC_MESSAGES})
      std::setlocale(category, "");
    codeset_ = posix::LocaleCodeset();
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
    // The program's own texts are CP932 throughout: a conversion that fails
    // is a converter that could not work, and nothing else stands in.
    if (auto s = posix::Convert(cp932, "CP932", "UTF-8")) return *s;
    throw std::bad_alloc();
  }

  // Only the language counts: Japanese is shown in any code set that holds
  // it (ForConsole), and the settings file is UTF-8 whatever the locale.
  bool SpeaksJapanese() const override { return japanese_; }

  std::string ForConsole(std::string_view text) const override {
    if (codeset_ == "UTF-8") return std::string(text);
    return posix::Convert(text, "UTF-8", codeset_.c_str())
        .value_or(std::string(text));
  }

 private:
  bool japanese_ = MessagesInJapanese();
  std::string codeset_;  // of the locale in force, read once it is set
};

}  // namespace

std::unique_ptr<Locale> MakeLocale() { return std::make_unique<PosixLocale>(); }

}  // namespace tagclip::platform
