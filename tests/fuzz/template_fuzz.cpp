// Fuzz target of templates and file facts: whatever the template and the
// path, the snippet is the template's own text with each placeholder's value
// put in its place, and no placeholder is ever formed from a value; the size
// text is the size's digits in groups of three (portable; libFuzzer).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "snippet/file_facts.h"
#include "snippet/template.h"
#include "text/ansi.h"

namespace {

using namespace tagclip;

// Ends the run, naming the rule that failed.
#define CHECK(ok)                                                   \
  do {                                                              \
    if (!(ok)) {                                                    \
      std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #ok); \
      std::abort();                                                 \
    }                                                               \
  } while (0)

constexpr std::array<std::string_view, 7> kPlaceholders = {
    "#NAME#", "#SIZE#", "#DIR1#", "#DIR2#", "#WIDTH#", "#HEIGHT#", "#CRLF#"};

// A stand-in for a value that no placeholder can be formed with: no letter,
// no "#", no lead byte.
std::string Marker(int i) {
  return {'\x01', static_cast<char>('0' + i), '\x02'};
}

void CheckSizeText(std::uint64_t size, char separator, const std::string& got) {
  std::string digits = std::to_string(size), expected;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (separator != 0 && i > 0 && (digits.size() - i) % 3 == 0)
      expected += separator;
    expected += digits[i];
  }
  CHECK(got == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool cp932 = in.ConsumeBool();
  const bool windows = in.ConsumeBool();
  const char separator = in.PickValueInArray({',', '.', '\0', ' ', '\xA0'});
  const std::uint64_t file_size = in.ConsumeIntegral<std::uint64_t>();
  const std::int32_t width = in.ConsumeIntegral<std::int32_t>();
  const std::int32_t height = in.ConsumeIntegral<std::int32_t>();
  std::string path = in.ConsumeRandomLengthString(256);
  std::string template_text = in.ConsumeRemainingBytesAsString();
  // The template's own bytes must not look like a marker.
  for (char& c : template_text)
    if (c == '\x01') c = '\x03';

  const text::CodePage cp =
      cp932 ? text::CodePage::Cp932() : text::CodePage::SingleByte();
  const snippet::PathRules path_rules{windows ? "\\:" : "/", cp};
  const snippet::TemplateRules rules{cp, text::UpperCaseAscii};

  snippet::FileFacts facts =
      snippet::TakeFileFacts(path, file_size, path_rules, separator);
  CheckSizeText(file_size, separator, facts.size);
  // The name is the path's end; the folders' names stand before it.
  CHECK(std::string_view(path).ends_with(facts.name));
  CHECK(facts.name.size() + facts.dir1.size() + facts.dir2.size() <=
        path.size());
  facts.width = width;
  facts.height = height;

  const snippet::Template compiled(template_text, rules);
  const std::string snippet = compiled.Expand(facts);

  // The same template with markers for the text values, expanded the slow
  // way, one placeholder after another.
  snippet::FileFacts marked = facts;
  marked.name = Marker(0);
  marked.size = Marker(1);
  marked.dir1 = Marker(2);
  marked.dir2 = Marker(3);
  const std::string values[7] = {
      marked.name, marked.size,           marked.dir1,
      marked.dir2, std::to_string(width), std::to_string(height),
      "\r\n"};
  std::string slow = template_text;
  for (std::size_t p = 0; p < kPlaceholders.size(); ++p)
    slow =
        snippet::ReplacePlaceholder(slow, kPlaceholders[p], values[p], rules);
  CHECK(compiled.Expand(marked) == slow);
  CHECK(snippet::ExpandTemplate(template_text, marked, rules) == slow);

  // Put the values in place of the markers: that is the snippet.
  const std::string* real[4] = {&facts.name, &facts.size, &facts.dir1,
                                &facts.dir2};
  std::string expected;
  for (std::size_t i = 0; i < slow.size(); ++i) {
    if (slow[i] == '\x01' && i + 2 < slow.size() && slow[i + 2] == '\x02') {
      expected += *real[slow[i + 1] - '0'];
      i += 2;
    } else {
      expected += slow[i];
    }
  }
  CHECK(snippet == expected);
  return 0;
}
