// Filling a template with a file's facts: the seven placeholders and the
// forms for pages (portable).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "snippet/file_facts.h"
#include "snippet/page_text.h"
#include "text/ansi.h"

namespace tagclip::snippet {

// Upper-cases a byte buffer in place by the user's locale, keeping its
// length; a to z must become A to Z.
using UpperCase = std::function<void(std::string&)>;

// What the placeholder search needs to know of the ANSI code page, and the
// locale's decimal separator (its bytes) for the readable size.
struct TemplateRules {
  text::CodePage code_page;
  UpperCase upper_case;
  std::string decimal_separator = ".";
  // For UTF-8 text, the characters the URL forms keep as they are (see
  // AppendUrlSegment); unset for text in the platform's own bytes.
  KeepsCharacter url_keeps = nullptr;
};

// A template taken apart once: stretches of its own text and the
// placeholders found in it, so that each file only joins values in.
class Template {
 public:
  static constexpr int kPlaceholderCount = 18;

  // Finds "#NAME#", "#SIZE#", "#DIR1#", "#DIR2#", "#WIDTH#", "#HEIGHT#" and
  // "#CRLF#", then "#NAME_URL#", "#DIR1_URL#", "#DIR2_URL#", "#NAME_HTML#",
  // "#DIR1_HTML#", "#DIR2_HTML#", "#NAME_NO_EXT#", "#NAME_NO_EXT_HTML#",
  // "#SIZE_READABLE#", "#WIDTH_CSS#" and "#HEIGHT_CSS#", in this order, each
  // in what the ones before left of the template's own text.
  Template(std::string_view template_text, const TemplateRules& rules);

  // The snippet for one file. An inserted value is never searched again, and
  // no placeholder is formed from a value and the text beside it, so a file
  // named "#SIZE#.zip" shows as it is.
  std::string Expand(const FileFacts& facts) const;

 private:
  struct Part {
    std::size_t begin;  // a stretch of the template ...
    std::size_t end;
    int placeholder;  // ... or, when not negative, a placeholder's index
  };
  void AppendValue(int placeholder, const FileFacts& facts,
                   std::string& out) const;

  std::string text_;
  text::CodePage code_page_;
  std::string decimal_separator_;
  KeepsCharacter url_keeps_;
  std::vector<Part> parts_;
};

}  // namespace tagclip::snippet
