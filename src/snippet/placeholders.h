// The placeholders a template can hold, each defined once: its name, the
// value it gives and its help text in the settings file (portable).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "snippet/file_facts.h"
#include "snippet/page_text.h"
#include "text/ansi.h"
#include "text/messages.h"

namespace tagclip::snippet {

// What a value is made of: one file's facts and the rules of the run's text.
struct ValueSource {
  const FileFacts& facts;
  const text::CodePage& code_page;
  std::string_view decimal_separator;
  const KeepsCharacter& url_keeps;
};

struct Placeholder {
  std::string_view name;  // upper-case; matched in any case
  void (*append)(const ValueSource& source, std::string& out);
  // Where its help line stands in [tag_help]: the seven first keep the place
  // they have always had there, before every other.
  int help_line;
  // Its line's text (text/messages.h).
  const text::Message* help;
};

// Every placeholder, in the order templates are searched: the seven of every
// template first, so that a template made for them alone keeps its snippet;
// then the forms for pages, then the rest.
std::span<const Placeholder> Placeholders();

}  // namespace tagclip::snippet
