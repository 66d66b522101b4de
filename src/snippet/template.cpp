// Placeholder replacement and template expansion (portable).
#include "snippet/template.h"

#include <array>
#include <vector>

namespace tagclip::snippet {
namespace {

// A stretch of the snippet under construction: either a stretch of the
// template, still to be searched, or an inserted value, never searched again.
struct Piece {
  bool from_template;
  std::size_t begin;  // template stretches: offset into the template
  std::size_t end;
  std::string value;  // inserted values
};

std::string Upper(std::string_view s, const TemplateRules& rules) {
  std::string copy(s);
  if (!copy.empty() && rules.upper_case) rules.upper_case(copy);
  return copy;
}

// First match of `needle` in `hay` in [from, to) that does not begin at a
// second byte; `to` when there is none.
std::size_t FindMatch(std::string_view hay, std::string_view needle,
                      const std::vector<bool>& second, std::size_t from,
                      std::size_t to) {
  while (from + needle.size() <= to) {
    std::size_t at = hay.substr(0, to).find(needle, from);
    if (at == std::string_view::npos) return to;
    if (!second[at]) return at;
    from = at + 1;
  }
  return to;
}

}  // namespace

std::string ReplacePlaceholder(std::string_view text,
                               std::string_view placeholder,
                               std::string_view value,
                               const TemplateRules& rules) {
  if (text.empty() || placeholder.empty()) return std::string(text);
  const std::string hay = Upper(text, rules);
  const std::string needle = Upper(placeholder, rules);
  const std::vector<bool> second = text::SecondBytes(text, rules.code_page);
  std::string out;
  std::size_t rest = 0;
  for (;;) {
    std::size_t at = FindMatch(hay, needle, second, rest, text.size());
    out.append(text.substr(rest, at - rest));
    if (at == text.size()) break;
    out.append(value);
    rest = at + needle.size();
  }
  return out;
}

std::string ExpandTemplate(std::string_view template_text,
                           const FileFacts& facts, const TemplateRules& rules) {
  const std::string hay = Upper(template_text, rules);
  const std::vector<bool> second =
      text::SecondBytes(template_text, rules.code_page);
  const std::array<std::pair<std::string_view, std::string>, 7> replacements = {
      {
          {"#NAME#", facts.name},
          {"#SIZE#", facts.size},
          {"#DIR1#", facts.dir1},
          {"#DIR2#", facts.dir2},
          {"#WIDTH#", std::to_string(facts.width)},
          {"#HEIGHT#", std::to_string(facts.height)},
          {"#CRLF#", "\r\n"},
      }};

  std::vector<Piece> pieces{{true, 0, template_text.size(), {}}};
  for (const auto& [placeholder, value] : replacements) {
    const std::string needle = Upper(placeholder, rules);
    std::vector<Piece> next;
    next.reserve(pieces.size());
    for (Piece& piece : pieces) {
      if (!piece.from_template) {
        next.push_back(std::move(piece));
        continue;
      }
      std::size_t rest = piece.begin;
      for (;;) {
        std::size_t at = FindMatch(hay, needle, second, rest, piece.end);
        if (at > rest) next.push_back({true, rest, at, {}});
        if (at == piece.end) break;
        next.push_back({false, 0, 0, value});
        rest = at + needle.size();
      }
    }
    pieces = std::move(next);
  }

  std::string out;
  for (const Piece& piece : pieces) {
    if (piece.from_template)
      out.append(template_text.substr(piece.begin, piece.end - piece.begin));
    else
      out.append(piece.value);
  }
  return out;
}

}  // namespace tagclip::snippet
