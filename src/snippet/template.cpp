// Template expansion: the placeholders found once, values joined in
// (portable).
#include "snippet/template.h"

#include <array>

#include "snippet/page_text.h"

namespace tagclip::snippet {
namespace {

// The placeholders in the order they are searched: the seven of every
// template first, so that a template made for them alone keeps its snippet;
// then the forms for pages.
enum Placeholder : int {
  kName,
  kSize,
  kDir1,
  kDir2,
  kWidth,
  kHeight,
  kCrlf,
  kNameUrl,
  kDir1Url,
  kDir2Url,
  kNameHtml,
  kDir1Html,
  kDir2Html,
  kNameNoExt,
  kNameNoExtHtml,
  kSizeReadable,
  kWidthCss,
  kHeightCss,
};

// Indexed by Placeholder: the constructor stores the position of the entry it found and
// AppendValue switches on it, so the two lists must keep the same order. No entry may be empty,
// because the constructor's scan moves on by the length of the needle.
constexpr std::array<std::string_view, Template::kPlaceholderCount>
    kPlaceholders = {"#NAME#",          "#SIZE#",        "#DIR1#",
                     "#DIR2#",          "#WIDTH#",       "#HEIGHT#",
                     "#CRLF#",          "#NAME_URL#",    "#DIR1_URL#",
                     "#DIR2_URL#",      "#NAME_HTML#",   "#DIR1_HTML#",
                     "#DIR2_HTML#",     "#NAME_NO_EXT#", "#NAME_NO_EXT_HTML#",
                     "#SIZE_READABLE#", "#WIDTH_CSS#",   "#HEIGHT_CSS#"};

// Without an upper_case rule the copy stays as it is, and then only placeholders written in
// capitals are found. The rule must keep the length, as offsets found in the copy are used on the
// original text.
std::string Upper(std::string_view s, const TemplateRules& rules) {
  std::string copy(s);
  if (!copy.empty() && rules.upper_case) rules.upper_case(copy);
  return copy;
}

// A text's upper-cased copy, searched for placeholders in any letter case.
class SearchCopy {
 public:
  // The second bytes are marked from the text before upper-casing, so a changed second byte cannot
  // shift the marks.
  SearchCopy(std::string_view text, const TemplateRules& rules)
      : upper_(Upper(text, rules)),
        second_(text::SecondBytes(text, rules.code_page)) {}

  // First match of the upper-cased `needle` within [from, to) that does not
  // begin at the second byte of a double-byte character; `to` when none.
  std::size_t Find(std::string_view needle, std::size_t from,
                   std::size_t to) const {
    // Cutting only the tail keeps offsets relative to the whole text, while a match can no longer
    // run past `to` into the next part.
    std::string_view hay = std::string_view(upper_).substr(0, to);
    while (from + needle.size() <= to) {
      std::size_t at = hay.find(needle, from);
      if (at == std::string_view::npos) return to;
      // With 0x81 as a lead byte, the text 0x81 "#NAME#" has its first "#" at 1 marked as a second
      // byte, so that match is passed over and the search resumes at 2.
      if (!second_[at]) return at;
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
  // Each pass splits the text stretches left by the one before. "a#NAME##SIZE#" becomes [0,1),
  // kName, [7,13), and the kSize pass then turns the last stretch into kSize. Where two share a
  // "#", the earlier entry wins: "#SIZE#NAME#" gives the text "#SIZE" and then the name.
  for (int p = 0; p < static_cast<int>(kPlaceholders.size()); ++p) {
    const std::string needle = Upper(kPlaceholders[p], rules);
    std::vector<Part> next;
    next.reserve(parts_.size());
    for (const Part& part : parts_) {
      if (part.placeholder >= 0) {
        next.push_back(part);
        continue;
      }
      for (std::size_t rest = part.begin;;) {
        std::size_t at = copy.Find(needle, rest, part.end);
        // Skips empty stretches, as between two adjacent placeholders; on the last round it stores
        // the tail, since `at` is then part.end.
        if (at > rest) next.push_back({rest, at, -1});
        if (at == part.end) break;
        next.push_back({0, 0, p});
        rest = at + needle.size();
      }
    }
    parts_ = std::move(next);
  }
}

void Template::AppendValue(int placeholder, const FileFacts& facts,
                           std::string& out) const {
  switch (placeholder) {
    case kName:
      out += facts.name;
      break;
    case kSize:
      out += facts.size;
      break;
    case kDir1:
      out += facts.dir1;
      break;
    case kDir2:
      out += facts.dir2;
      break;
    case kWidth:
      out += std::to_string(facts.width);
      break;
    case kHeight:
      out += std::to_string(facts.height);
      break;
    case kCrlf:
      out += "\r\n";
      break;
    case kNameUrl:
      AppendUrlSegment(facts.name, code_page_, out, url_keeps_);
      break;
    case kDir1Url:
      AppendUrlFolder(facts.dir1, code_page_, out, url_keeps_);
      break;
    case kDir2Url:
      AppendUrlFolder(facts.dir2, code_page_, out, url_keeps_);
      break;
    case kNameHtml:
      AppendHtmlText(facts.name, code_page_, out);
      break;
    case kDir1Html:
      AppendHtmlText(facts.dir1, code_page_, out);
      break;
    case kDir2Html:
      AppendHtmlText(facts.dir2, code_page_, out);
      break;
    case kNameNoExt:
      out += facts.name_without_extension;
      break;
    case kNameNoExtHtml:
      AppendHtmlText(facts.name_without_extension, code_page_, out);
      break;
    // Formats the number in facts.bytes, whereas kSize inserts the ready-made text in facts.size.
    case kSizeReadable:
      out += FormatReadableSize(facts.bytes, decimal_separator_);
      break;
    // The pixel density comes from the file name without its extension, so width and height are
    // converted by the same density.
    case kWidthCss:
      out += std::to_string(CssPixels(
          facts.width, PixelDensity(facts.name_without_extension, code_page_)));
      break;
    case kHeightCss:
      out += std::to_string(
          CssPixels(facts.height,
                    PixelDensity(facts.name_without_extension, code_page_)));
      break;
  }
}

// Changes nothing in the template, so one Template can serve any number of files; an empty
// template has no parts and gives an empty string.
std::string Template::Expand(const FileFacts& facts) const {
  std::string out;
  for (const Part& part : parts_) {
    if (part.placeholder >= 0)
      AppendValue(part.placeholder, facts, out);
    else
      out.append(text_, part.begin, part.end - part.begin);
  }
  return out;
}

}  // namespace tagclip::snippet
