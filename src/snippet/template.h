// Filling a template with a file's facts: the placeholders of
// snippet/placeholders.h found once, values joined in (portable).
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
  // Finds the placeholders in the order of Placeholders(), each in what the
  // ones before left of the template's own text.
  Template(std::string_view template_text, const TemplateRules& rules);

  // Whether the template holds the placeholder named `name` ("#PATH_URL#"),
  // so that a value costly to make is made only for a template that shows
  // it.
  bool Holds(std::string_view name) const;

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
  std::string text_;
  text::CodePage code_page_;
  std::string decimal_separator_;
  KeepsCharacter url_keeps_;
  std::vector<Part> parts_;
};

}  // namespace tagclip::snippet
