// Fuzz target of templates and file facts: whatever the template and the
// path, the snippet is the template's own text with each placeholder's value
// put in its place, and no placeholder is ever formed from a value; the size
// text is the size's digits in groups of three (portable; libFuzzer).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "snippet/file_facts.h"
#include "snippet/page_text.h"
#include "snippet/template.h"
#include "text/ansi.h"
#include "text/utf8.h"

namespace {

using namespace tagclip;

void CheckSizeText(std::uint64_t size, std::string_view separator,
                   const std::string& got) {
  std::string digits = std::to_string(size), expected;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) expected += separator;
    expected += digits[i];
  }
  CHECK(got == expected);
}

// A stand-in for a text value that no placeholder can be formed with (no
// letter, no "#") and whose forms tell themselves apart: "~3&~" as it is,
// "~3%26~" in a URL, "~3&amp;~" in HTML text.
std::string Marker(int i) { return "~" + std::to_string(i) + "&~"; }

// The density mark of a name, kept on its stand-in so that the CSS sizes
// stay those of the real name.
std::string DensityMark(std::string_view name_without_extension,
                        const text::CodePage& cp) {
  int density = snippet::PixelDensity(name_without_extension, cp);
  return density == 1 ? "" : "@" + std::to_string(density) + "x";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider in(data, size);
  // CP932, a western code page, or the Linux program's UTF-8.
  const int code_page = in.ConsumeIntegralInRange(0, 2);
  const bool windows = in.ConsumeBool();
  const std::string_view group =
      in.PickValueInArray<std::string_view>({",", ".", "", " ", "\u202F"});
  const std::string_view decimal =
      in.PickValueInArray<std::string_view>({".", ","});
  const std::uint64_t file_size = in.ConsumeIntegral<std::uint64_t>();
  const std::int32_t width = in.ConsumeIntegral<std::int32_t>();
  const std::int32_t height = in.ConsumeIntegral<std::int32_t>();
  const std::string path = in.ConsumeRandomLengthString(256);
  std::string template_text = in.ConsumeRemainingBytesAsString();
  // The template's own bytes must not look like a stand-in.
  for (char& c : template_text)
    if (c == '~') c = '-';

  const text::CodePage cp = code_page == 0   ? text::CodePage::Cp932()
                            : code_page == 1 ? text::CodePage()
                                             : text::CodePage::Utf8();
  const snippet::PathRules path_rules{windows ? "\\:" : "/", cp};
  const snippet::TemplateRules rules{cp, text::UpperCaseAscii,
                                     std::string(decimal)};

  snippet::FileFacts facts =
      snippet::TakeFileFacts(path, file_size, path_rules, group);
  CheckSizeText(file_size, group, facts.size);
  // The name is the path's end, its extension cut off its own end.
  CHECK(std::string_view(path).ends_with(facts.name));
  CHECK(std::string_view(facts.name).starts_with(facts.name_without_extension));
  CHECK(facts.name.size() + facts.dir1.size() + facts.dir2.size() <=
        path.size());
  facts.width = width;
  facts.height = height;

  const snippet::Template compiled(template_text, rules);
  const std::string snippet = compiled.Expand(facts);

  // The same template over stand-ins for the text values: what comes out is
  // the template's skeleton, and the snippet must be that skeleton with the
  // real values in the stand-ins' places.
  const std::string mark = DensityMark(facts.name_without_extension, cp);
  snippet::FileFacts marked = facts;
  // The readable size is made of the byte count, which stays: it shows
  // alike in both.
  const std::string* real[] = {&facts.name, &facts.name_without_extension,
                               &facts.size, &facts.dir1, &facts.dir2};
  std::string* stand_in[] = {&marked.name, &marked.name_without_extension,
                             &marked.size, &marked.dir1, &marked.dir2};
  for (int i = 0; i < 5; ++i) *stand_in[i] = Marker(i);
  marked.name_without_extension += mark;
  const std::string skeleton = compiled.Expand(marked);

  std::string expected;
  for (std::size_t i = 0; i < skeleton.size();) {
    if (skeleton[i] != '~') {
      expected += skeleton[i++];
      continue;
    }
    CHECK(i + 1 < skeleton.size());
    const int which = skeleton[i + 1] - '0';
    CHECK(which >= 0 && which < 5);
    std::string_view rest = std::string_view(skeleton).substr(i + 2);
    std::string tail = "~" + std::string(which == 1 ? mark : "");
    const std::string& value = *real[which];
    if (rest.starts_with("&" + tail)) {
      expected += value;
      i += 3 + tail.size();
    } else if (rest.starts_with("%26" + tail)) {
      const std::size_t begin = expected.size();
      // The folders' form: "." for the empty name at a root.
      if (which >= 3)
        snippet::AppendUrlFolder(value, cp, expected);
      else
        snippet::AppendUrlSegment(value, cp, expected);
      // In UTF-8 text the URL forms are UTF-8, whatever the name's bytes.
      CHECK(!cp.IsUtf8() ||
            text::IsUtf8(std::string_view(expected).substr(begin)));
      i += 5 + tail.size();
    } else if (rest.starts_with("&amp;" + tail)) {
      snippet::AppendHtmlText(value, cp, expected);
      i += 7 + tail.size();
    } else {
      CHECK(!"a stand-in in none of its forms");
    }
  }
  CHECK(snippet == expected);
  return 0;
}
