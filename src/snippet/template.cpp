// Template expansion: the placeholders found once, values joined in
// (portable).
#include "snippet/template.h"

#include <algorithm>

#include "snippet/placeholders.h"

namespace tagclip::snippet {
namespace {

// Takes a template apart once and then fills it for each file. The constructor turns the text into
// a list of parts, each a stretch of the template's own text or the index of a placeholder, and
// Expand walks that list in order. The search runs on an upper-cased copy while its positions cut
// the original, so the upper-casing must keep the length. Parts store indices into Placeholders(),
// so its order must stay the same between construction and use.
std::string Upper(std::string_view s, const TemplateRules& rules) {
  std::string copy(s);
  if (!copy.empty() && rules.upper_case) rules.upper_case(copy);
  return copy;
}

// A text's upper-cased copy, searched for placeholders in any letter case.
class SearchCopy {
 public:
  SearchCopy(std::string_view text, const TemplateRules& rules)
      : upper_(Upper(text, rules)),
        second_(text::SecondBytes(text, rules.code_page)) {}

  // First match of the upper-cased `needle` within [from, to) that does not
  // begin at the second byte of a double-byte character; `to` when none.
  std::size_t Find(std::string_view needle, std::size_t from,
                   std::size_t to) const {
    // Cutting the text at `to` keeps a match from running past the stretch into a placeholder
    // already found there.
    std::string_view hay = std::string_view(upper_).substr(0, to);
    while (from + needle.size() <= to) {
      std::size_t at = hay.find(needle, from);
      if (at == std::string_view::npos) return to;
      if (!second_[at]) return at;
      // The match began inside a double-byte character, so the search moves on by one byte only; a
      // real match may overlap it.
      from = at + 1;
    }
    return to;
  }

 private:
  std::string upper_;
  std::vector<bool> second_;
};

}  // namespace

Template::Template(std::string_view template_text, const TemplateRules& rules)
    : text_(template_text),
      code_page_(rules.code_page),
      decimal_separator_(rules.decimal_separator),
      url_keeps_(rules.url_keeps) {
  const SearchCopy copy(text_, rules);
  parts_.push_back({0, text_.size(), -1});
  const std::span<const Placeholder> placeholders = Placeholders();
  for (int p = 0; p < static_cast<int>(placeholders.size()); ++p) {
    const std::string needle = Upper(placeholders[p].name, rules);
    std::vector<Part> next;
    next.reserve(parts_.size());
    for (const Part& part : parts_) {
      if (part.placeholder >= 0) {
        next.push_back(part);
        continue;
      }
      // For "#SIZE#" in "a#SIZE#b" the part {0, 8} becomes {0, 1}, the placeholder and {7, 8}.
      // Empty stretches are left out, so an empty template ends with no parts.
      for (std::size_t rest = part.begin;;) {
        std::size_t at = copy.Find(needle, rest, part.end);
        if (at > rest) next.push_back({rest, at, -1});
        if (at == part.end) break;
        next.push_back({0, 0, p});
        rest = at + needle.size();
      }
    }
    parts_ = std::move(next);
  }
}

// The comparison is exact, so `name` must be upper-case as in the table.
bool Template::Holds(std::string_view name) const {
  const std::span<const Placeholder> placeholders = Placeholders();
  return std::any_of(parts_.begin(), parts_.end(), [&](const Part& part) {
    return part.placeholder >= 0 && placeholders[part.placeholder].name == name;
  });
}

std::string Template::Expand(const FileFacts& facts) const {
  const std::span<const Placeholder> placeholders = Placeholders();
  const ValueSource source{facts, code_page_, decimal_separator_, url_keeps_};
  std::string out;
  for (const Part& part : parts_) {
    if (part.placeholder >= 0)
      placeholders[part.placeholder].append(source, out);
    else
      out.append(text_, part.begin, part.end - part.begin);
  }
  return out;
}

}  // namespace tagclip::snippet
