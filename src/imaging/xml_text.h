// An XML document's characters: the file's text decoded to UTF-8 within the
// read budget, and the character classes and names of XML (portable).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imaging/byte_reader.h"

namespace tagclip::imaging {

// The file's text as UTF-8, read up to the budget.
struct XmlText {
  std::string utf8;
  bool cut = false;  // the file goes on beyond what was read
};

// The text of the file, in UTF-8 or in UTF-16 with a byte-order mark;
// nothing when it is neither, or holds a character XML never has.
std::optional<XmlText> ReadXmlText(ByteReader& r);

// The blanks of XML: space, tab and the two line ends.
inline bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the XML name that starts at `at` (`at` itself when none does);
// with `any_first`, its first character may be any of a name's.
std::size_t XmlNameEnd(std::string_view s, std::size_t at,
                       bool any_first = false);

// A name of Namespaces in XML: no colon, or one between two parts.
bool IsQualifiedName(std::string_view name);

// The prefix of a qualified name (empty for none), and its local part.
std::string_view PrefixOf(std::string_view name);
std::string_view LocalOf(std::string_view name);

// Whether `c` may stand in a public identifier.
bool IsPublicIdChar(char c);

}  // namespace tagclip::imaging
