// The user's locale as the program sees it (interface; one implementation per
// OS).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/ansi.h"

namespace tagclip::platform {

// Fixed at start-up: its calls may come from several threads at once.
class Locale {
 public:
  virtual ~Locale() = default;
  // Lead bytes of the ANSI code page when the double-byte rule applies.
  virtual const text::CodePage& CodePage() const = 0;
  // The thousands separator in the program's text (the ANSI code page's
  // bytes on Windows, UTF-8 on Linux), fixed at start-up; empty for none.
  virtual const std::string& GroupSeparator() const = 0;
  // The decimal separator in the program's text, fixed at start-up; never
  // empty.
  virtual const std::string& DecimalSeparator() const = 0;
  // Upper-cases in place by the locale's rules, keeping the length.
  virtual void UpperCase(std::string& bytes) const = 0;
  // The program's own CP932 texts in the program's text (UTF-8 on Linux).
  virtual std::string FromCp932(std::string_view cp932) const = 0;
};

// Reads the user's locale once, at start-up.
std::unique_ptr<Locale> MakeLocale();

}  // namespace tagclip::platform
