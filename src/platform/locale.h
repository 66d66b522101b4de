// The user's locale as the program sees it (interface; one implementation per
// OS).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/ansi.h"
#include "text/encoding.h"

namespace tagclip::platform {

// Fixed at start-up: its calls may come from several threads at once.
class Locale {
 public:
  virtual ~Locale() = default;
  // Lead bytes of the ANSI code page when the double-byte rule applies.
  virtual const text::CodePage& CodePage() const = 0;
  // The thousands separator in the locale's bytes, fixed at start-up; empty
  // for none.
  virtual const std::string& GroupSeparator() const = 0;
  // The decimal separator in the locale's bytes, fixed at start-up; never
  // empty.
  virtual const std::string& DecimalSeparator() const = 0;
  // Upper-cases in place by the locale's rules, keeping the length.
  virtual void UpperCase(std::string& bytes) const = 0;
  // The program's own CP932 texts as the locale writes them.
  virtual std::string FromCp932(std::string_view cp932) const = 0;

  // The same rules for text in `encoding`; this object serves the locale's
  // own bytes.
  virtual const Locale& ForText(text::Encoding /*encoding*/) const {
    return *this;
  }
  // Text in this object's encoding as UTF-8, and back ("?" for what the
  // locale's own bytes lack).
  virtual std::string ToUtf8(std::string_view text) const {
    return std::string(text);
  }
  virtual std::string FromUtf8(std::string_view utf8) const {
    return std::string(utf8);
  }
  // Whether the locale's own code page holds `character`, one character in
  // this object's encoding, exactly (on Windows, a UTF-8 character the ANSI
  // code page has).
  virtual bool HoldsCharacter(std::string_view /*character*/) const {
    return true;
  }
  // Whether the locale's own code page shows the program's Japanese texts;
  // where it cannot, they are written in English.
  virtual bool ShowsJapanese() const { return true; }
};

// Reads the user's locale once, at start-up.
std::unique_ptr<Locale> MakeLocale();

}  // namespace tagclip::platform
