// The user's locale as the program sees it (interface; one implementation per
// OS).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "text/ansi.h"
#include "text/encoding.h"

namespace tagclip::platform {

// Fixed at start-up: its calls may come from several threads at once.
class Locale {
 public:
  virtual ~Locale() = default;
  // Lead bytes of the ANSI code page when the double-byte rule applies.
  const text::CodePage& CodePage() const { return code_page_; }
  // The thousands separator in the program's text (the ANSI code page's
  // bytes on Windows, UTF-8 on Linux), fixed at start-up; empty for none.
  const std::string& GroupSeparator() const { return group_separator_; }
  // The decimal separator in the program's text, fixed at start-up; never
  // empty.
  const std::string& DecimalSeparator() const { return decimal_separator_; }
  // Upper-cases in place by the locale's rules, keeping the length.
  virtual void UpperCase(std::string& bytes) const = 0;
  // The program's own CP932 texts in the program's text (UTF-8 on Linux).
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
  // Whether the user's language is Japanese: the program's messages (help,
  // notes, notices) are then in Japanese, else in English.
  virtual bool SpeaksJapanese() const { return ShowsJapanese(); }
  // The program's text (UTF-8 on Linux) in the encoding the console shows,
  // for the help and the notes; a text it cannot hold stays as it is.
  virtual std::string ForConsole(std::string_view text) const {
    return std::string(text);
  }

 protected:
  Locale() = default;
  // With the thousands separator a backend falls back on.
  explicit Locale(std::string group_separator)
      : group_separator_(std::move(group_separator)) {}

  // Set by each backend from the system's locale as it starts.
  text::CodePage code_page_;
  std::string group_separator_;
  std::string decimal_separator_ = ".";
};

// Reads the user's locale once, at start-up.
std::unique_ptr<Locale> MakeLocale();

}  // namespace tagclip::platform
