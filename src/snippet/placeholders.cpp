// The placeholders' table (portable).
#include "snippet/placeholders.h"

#include <array>

#include "text/messages.h"

namespace tagclip::snippet {
namespace {

// Holds the table that ties each placeholder's name to the function producing its value, its place
// among the help lines and its help text. Each function reads a ValueSource and appends to `out`,
// leaving what is already there. The plain forms copy a fact, while the URL, HTML, CSS and
// readable forms are computed on demand by the helpers of page_text and file_facts. The settings
// code walks the same table through Placeholders() to write the help section.
void Append(std::string_view value, std::string& out) { out += value; }

std::int32_t DensityCorrected(const ValueSource& s, std::int32_t pixels) {
  return CssPixels(pixels,
                   PixelDensity(s.facts.name_without_extension, s.code_page));
}

// The size must match the rows: a missing row would leave an empty entry for the settings code to
// list. The number in each row orders the help lines, not the table, so #WIDTH# has 2 though it is
// the fifth row. Keep the numbers distinct, as the sort there does not preserve the order of
// equals.
constexpr std::array<Placeholder, 20> kPlaceholders = {{
    {"#NAME#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.name, out); },
     0, &text::messages::kNameHelp},
    {"#SIZE#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.size, out); },
     1, &text::messages::kSizeHelp},
    {"#DIR1#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.dir1, out); },
     4, &text::messages::kDir1Help},
    {"#DIR2#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.dir2, out); },
     5, &text::messages::kDir2Help},
    {"#WIDTH#",
     [](const ValueSource& s, std::string& out) {
       // A width that was never set is 0 and appears as "0", not as empty text.
       out += std::to_string(s.facts.width);
     },
     2, &text::messages::kWidthHelp},
    {"#HEIGHT#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(s.facts.height);
     },
     3, &text::messages::kHeightHelp},
    {"#CRLF#", [](const ValueSource&, std::string& out) { out += "\r\n"; }, 6,
     &text::messages::kCrlfHelp},
    {"#NAME_URL#",
     [](const ValueSource& s, std::string& out) {
       AppendUrlSegment(s.facts.name, s.code_page, out, s.url_keeps);
     },
     7, &text::messages::kNameUrlHelp},
    {"#DIR1_URL#",
     [](const ValueSource& s, std::string& out) {
       AppendUrlFolder(s.facts.dir1, s.code_page, out, s.url_keeps);
     },
     8, &text::messages::kDir1UrlHelp},
    {"#DIR2_URL#",
     [](const ValueSource& s, std::string& out) {
       // For a file directly in the root both folder names are empty, so "#DIR2_URL#/#DIR1_URL#/"
       // gives "././".
       AppendUrlFolder(s.facts.dir2, s.code_page, out, s.url_keeps);
     },
     9, &text::messages::kDir2UrlHelp},
    {"#NAME_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.name, s.code_page, out);
     },
     10, &text::messages::kNameHtmlHelp},
    {"#DIR1_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.dir1, s.code_page, out);
     },
     11, &text::messages::kDir1HtmlHelp},
    {"#DIR2_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.dir2, s.code_page, out);
     },
     12, &text::messages::kDir2HtmlHelp},
    {"#NAME_NO_EXT#",
     [](const ValueSource& s, std::string& out) {
       // Only the last extension is gone: "a.tar.gz" gives "a.tar".
       Append(s.facts.name_without_extension, out);
     },
     13, &text::messages::kNameNoExtHelp},
    {"#NAME_NO_EXT_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.name_without_extension, s.code_page, out);
     },
     14, &text::messages::kNameNoExtHtmlHelp},
    {"#SIZE_READABLE#",
     [](const ValueSource& s, std::string& out) {
       // Works from the raw count, as `size` is already grouped text: 1234567 gives "1.2 MB" when
       // the decimal separator is ".".
       out += FormatReadableSize(s.facts.bytes, s.decimal_separator);
     },
     15, &text::messages::kSizeReadableHelp},
    {"#WIDTH_CSS#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(DensityCorrected(s, s.facts.width));
     },
     16, &text::messages::kWidthCssHelp},
    {"#HEIGHT_CSS#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(DensityCorrected(s, s.facts.height));
     },
     17, &text::messages::kHeightCssHelp},
    {"#DURATION#",
     [](const ValueSource& s, std::string& out) {
       // 75.9 seconds give "1:15"; an unknown length adds nothing.
       out += FormatDuration(s.facts.duration);
     },
     18, &text::messages::kDurationHelp},
    {"#PATH_URL#",
     [](const ValueSource& s, std::string& out) {
       // Copied as it stands, so any escaping must be done before it is stored in the facts.
       Append(s.facts.path_url, out);
     },
     19, &text::messages::kPathUrlHelp},
}};

}  // namespace

// The span views a static table, so pointers to its entries stay valid for the whole run.
std::span<const Placeholder> Placeholders() { return kPlaceholders; }

}  // namespace tagclip::snippet
