// The placeholders' table (portable).
#include "snippet/placeholders.h"

#include <array>

namespace tagclip::snippet {
namespace {

void Append(std::string_view value, std::string& out) { out += value; }

std::int32_t DensityCorrected(const ValueSource& s, std::int32_t pixels) {
  return CssPixels(pixels,
                   PixelDensity(s.facts.name_without_extension, s.code_page));
}

// The Japanese help texts are CP932 bytes; their meaning is the English
// beside them.
constexpr std::array<Placeholder, 20> kPlaceholders = {{
    {"#NAME#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.name, out); },
     0,
     {"\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC", "file name"}},
    {"#SIZE#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.size, out); },
     1,
     {"\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x54\x83\x43\x83\x59(byte)",
      "size of the file (byte)"}},
    {"#DIR1#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.dir1, out); },
     4,
     {"\x82\xD0\x82\xC6\x82\xC2\x8F\xE3\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F"
      "\x96\xBC",
      "name of the folder one level up"}},
    {"#DIR2#",
     [](const ValueSource& s, std::string& out) { Append(s.facts.dir2, out); },
     5,
     {"\x82\xD3\x82\xBD\x82\xC2\x8F\xE3\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F"
      "\x96\xBC",
      "name of the folder two levels up"}},
    {"#WIDTH#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(s.facts.width);
     },
     2,
     {"\x89\xE6\x91\x9C\x82\xCC\x95\x9D", "width of the picture"}},
    {"#HEIGHT#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(s.facts.height);
     },
     3,
     {"\x89\xE6\x91\x9C\x82\xCC\x8D\x82\x82\xB3", "height of the picture"}},
    {"#CRLF#",
     [](const ValueSource&, std::string& out) { out += "\r\n"; },
     6,
     {"\x89\xFC\x8D\x73", "line break"}},
    {"#NAME_URL#",
     [](const ValueSource& s, std::string& out) {
       AppendUrlSegment(s.facts.name, s.code_page, out, s.url_keeps);
     },
     7,
     {"URL \x97p\x82\xC9\x95\x84\x8D\x86\x89\xBB\x82\xB5\x82\xBD\x83t\x83@\x83"
      "C\x83\x8B\x96\xBC",
      "file name encoded for a URL"}},
    {"#DIR1_URL#",
     [](const ValueSource& s, std::string& out) {
       AppendUrlFolder(s.facts.dir1, s.code_page, out, s.url_keeps);
     },
     8,
     {"URL "
      "\x97p\x82\xC9\x95\x84\x8D\x86\x89\xBB\x82\xB5\x82\xBD\x82\xD0\x82\xC6"
      "\x82\xC2\x8F\xE3\x82\xCC\x83t\x83H\x83\x8B\x83_\x96\xBC "
      "(\x82\xC8\x82\xA2"
      "\x82\xC6\x82\xAB\x82\xCD .)",
      "name of the folder one level up, encoded for a URL (. when there is "
      "none)"}},
    {"#DIR2_URL#",
     [](const ValueSource& s, std::string& out) {
       AppendUrlFolder(s.facts.dir2, s.code_page, out, s.url_keeps);
     },
     9,
     {"URL "
      "\x97p\x82\xC9\x95\x84\x8D\x86\x89\xBB\x82\xB5\x82\xBD\x82\xD3\x82\xBD"
      "\x82\xC2\x8F\xE3\x82\xCC\x83t\x83H\x83\x8B\x83_\x96\xBC "
      "(\x82\xC8\x82\xA2"
      "\x82\xC6\x82\xAB\x82\xCD .)",
      "name of the folder two levels up, encoded for a URL (. when there is "
      "none)"}},
    {"#NAME_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.name, s.code_page, out);
     },
     10,
     {"HTML \x97p\x82\xC9 & < > \" ' \x82\xF0\x95\xB6\x8E\x9A\x8EQ\x8F\xC6\x82"
      "\xC9\x82\xB5\x82\xBD\x83t\x83@\x83"
      "C\x83\x8B\x96\xBC",
      "file name with & < > \" ' as HTML character references"}},
    {"#DIR1_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.dir1, s.code_page, out);
     },
     11,
     {"HTML \x97p\x82\xCC\x82\xD0\x82\xC6\x82\xC2\x8F\xE3\x82\xCC\x83t\x83H\x83"
      "\x8B\x83_\x96\xBC",
      "name of the folder one level up, for HTML"}},
    {"#DIR2_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.dir2, s.code_page, out);
     },
     12,
     {"HTML \x97p\x82\xCC\x82\xD3\x82\xBD\x82\xC2\x8F\xE3\x82\xCC\x83t\x83H\x83"
      "\x8B\x83_\x96\xBC",
      "name of the folder two levels up, for HTML"}},
    {"#NAME_NO_EXT#",
     [](const ValueSource& s, std::string& out) {
       Append(s.facts.name_without_extension, out);
     },
     13,
     {"\x8Ag\x92\xA3\x8Eq\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x83t\x83@\x83"
      "C\x83\x8B\x96\xBC",
      "file name without its extension"}},
    {"#NAME_NO_EXT_HTML#",
     [](const ValueSource& s, std::string& out) {
       AppendHtmlText(s.facts.name_without_extension, s.code_page, out);
     },
     14,
     {"HTML "
      "\x97p\x82\xCC\x8Ag\x92\xA3\x8Eq\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x83t"
      "\x83@\x83"
      "C\x83\x8B\x96\xBC",
      "file name without its extension, for HTML"}},
    {"#SIZE_READABLE#",
     [](const ValueSource& s, std::string& out) {
       out += FormatReadableSize(s.facts.bytes, s.decimal_separator);
     },
     15,
     {"\x93\xC7\x82\xDD\x82\xE2\x82\xB7\x82\xA2\x83t\x83@\x83"
      "C\x83\x8B\x82\xCC\x83T\x83"
      "C\x83Y (1.2 MB \x82\xC8\x82\xC7)",
      "size of the file for readers (1.2 MB and the like)"}},
    {"#WIDTH_CSS#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(DensityCorrected(s, s.facts.width));
     },
     16,
     {"CSS \x83s\x83N\x83Z\x83\x8B\x82\xC5\x82\xCC\x95\x9D "
      "(\x96\xBC\x91O\x82\xAA"
      " @2x\x81"
      "A@3x \x82\xC5\x8FI\x82\xED\x82\xE9\x89\xE6\x91\x9C\x82\xCD 2 "
      "\x95\xAA\x82"
      "\xCC 1\x81"
      "A3 \x95\xAA\x82\xCC 1)",
      "width in CSS pixels (a half or a third for a picture whose name ends "
      "in @2x or @3x)"}},
    {"#HEIGHT_CSS#",
     [](const ValueSource& s, std::string& out) {
       out += std::to_string(DensityCorrected(s, s.facts.height));
     },
     17,
     {"CSS \x83s\x83N\x83Z\x83\x8B\x82\xC5\x82\xCC\x8D\x82\x82\xB3 (@2x\x81"
      "A@3x \x82\xCD\x95\x9D\x82\xC6\x93\xAF\x82\xB6)",
      "height in CSS pixels (@2x and @3x as for the width)"}},
    {"#DURATION#",
     [](const ValueSource& s, std::string& out) {
       out += FormatDuration(s.facts.duration);
     },
     18,
     {"\x93\xAE\x89\xE6\x82\xCC\x92\xB7\x82\xB3 (m:ss\x81"
      "A1 \x8E\x9E\x8A\xD4\x82\xA9\x82\xE7\x82\xCD h:mm:ss\x81"
      "A\x95"
      "b\x96\xA2\x96\x9E\x82\xCD\x90\xD8\x82\xE8\x8E\xCC\x82\xC4\x81"
      "B\x82\xC8\x82\xA2\x82\xC6\x82\xAB\x82\xCD\x8B\xF3)",
      "length of the video (m:ss, h:mm:ss from one hour, parts of a second "
      "dropped; empty when there is none)"}},
    {"#PATH_URL#",
     [](const ValueSource& s, std::string& out) {
       Append(s.facts.path_url, out);
     },
     19,
     {"[site] \x82\xCC Root \x82\xA9\x82\xE7\x82\xCC URL \x83p\x83X (/ \x82\xC5"
      "\x8En\x82\xDC\x82\xE9)\x81"
      "B\x82\xC7\x82\xCC Root \x82\xCC\x89\xBA\x82\xC9\x82\xE0\x82\xC8\x82\xA2"
      "\x83t\x83@\x83"
      "C\x83\x8B\x82\xCD file: \x82\xCC URL",
      "URL path from the [site] Root that holds the file (it begins with /); "
      "the file: URL for a file under no Root"}},
}};

}  // namespace

std::span<const Placeholder> Placeholders() { return kPlaceholders; }

}  // namespace tagclip::snippet
