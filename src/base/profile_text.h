// The text of a profile (INI) file, read and edited in memory so that every
// line the program does not write stays byte for byte (portable).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/ansi.h"

namespace tagclip::base {

// Read as the Windows profile functions read it: a line ends at CR LF, LF or
// a lone CR; a line "[name]" opens a section; inside one, a line "key=value"
// is an entry, the value being everything after the first "=". Blanks (tab
// to CR, 0x1A, space) around names, keys and values do not count, section
// and key names match without regard to ASCII case, and a line whose first
// byte is ";" is a remark. Values are raw bytes: ";", "=", "#", "[", "\" and
// quotes are ordinary, and nothing is unquoted, so a value without line ends
// or blanks at its ends reads back exactly as it was set.
class ProfileText {
 public:
  // `code_page` tells the double-byte characters of names; it must outlive
  // this object.
  ProfileText(std::string_view bytes, const text::CodePage& code_page);

  // The value of the first entry `key` in the first section `section`.
  std::optional<std::string> Get(std::string_view section,
                                 std::string_view key) const;
  // Replaces that entry's value, or adds the entry after the section's last
  // line that is not blank, or adds the section at the end of the text.
  void Set(std::string_view section, std::string_view key,
           std::string_view value);

  // The names of the sections in the order they stand, each name once, as
  // its first section spells it.
  std::vector<std::string> SectionNames() const;

  std::string Bytes() const;

 private:
  struct Line {
    std::string content;  // without its line end
    std::string end;  // "\r\n", "\n", "\r", or "" for a last line without one
  };
  struct Entry {
    std::string_view key;
    std::string_view value;
  };

  std::optional<std::string_view> SectionName(std::size_t line) const;
  std::optional<Entry> EntryAt(std::size_t line) const;
  bool SameName(std::string_view a, std::string_view b) const;
  // Index of the first line of `section` after its header, and the index just
  // past its last line; nothing when there is no such section.
  std::optional<std::pair<std::size_t, std::size_t>> FindSection(
      std::string_view section) const;

  const text::CodePage& code_page_;
  std::vector<Line> lines_;
  std::string
      line_end_;  // the text's first line end, for a line added at its end
};

}  // namespace tagclip::base
