// SVG sizes: each case with the size Chromium gives an SVG document in an
// image (naturalWidth and naturalHeight), 0 and 0 where it shows nothing or
// nothing with an area (portable).
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "imaging/memory_file.h"
#include "imaging/picture_size.h"

// The heap bytes the process holds, counted at every allocation of the test
// program, and the most held since the last mark.
namespace {
// Both counters have constant initial values, so they are ready before any constructor runs. This
// matters because the global strings below may allocate through the operator new that changes
// them, before main starts.
std::atomic<std::size_t> held_bytes{0};
std::atomic<std::size_t> most_held{0};
}  // namespace

// Replacing the global operators makes the count cover the library under test and the standard
// containers without a change to either. The default array forms call these, so they are counted
// as well.
void* operator new(std::size_t n) {
  // malloc(0) may return null, which would look like a failure below; a request of one byte gives
  // operator new the non-null pointer it must return.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  // The usable size can be larger than n. It is what operator delete can ask for again from the
  // pointer alone, so the amount added here and the amount taken off there agree. The compound
  // assignment gives the value after this thread's own addition, with no second read that another
  // thread could change.
  const std::size_t now = held_bytes += malloc_usable_size(p);
  std::size_t most = most_held.load();
  // A failed exchange loads the current peak into most, so the empty body is enough: the loop
  // tries again, or stops once another thread has stored a peak at least as high. The weak form
  // may fail without cause, which costs one more turn.
  while (now > most && !most_held.compare_exchange_weak(most, now)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  // The size must be asked for before the block is freed; afterwards the pointer may not be used.
  held_bytes -= malloc_usable_size(p);
  std::free(p);
}
// The compiler may call this form where it knows the object's size. That size need not be the one
// that was counted, so it is ignored and the block goes through the plain form.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tagclip::imaging {

// gtest finds this by the namespace of its argument and prints sizes with it when a comparison
// fails. It therefore stands in the namespace of ImageSize, outside the unnamed one that follows,
// where the declaration would name another function.
void PrintTo(const ImageSize& s, std::ostream* os);

namespace {

ImageSize SvgSize(const std::string& text) {
  MemoryFile file(text);
  return ReadPictureSize(file, PictureName::kSvg);
}

const std::string kNs = "xmlns=\"http://www.w3.org/2000/svg\"";
// A document whose root has `attributes`, `before` it and `inside` it.
std::string Svg(const std::string& attributes, const std::string& inside = "",
                const std::string& before = "") {
  return before + "<svg " + kNs + " " + attributes + ">" + inside + "</svg>";
}
const std::string kSized = "width=\"100\" height=\"50\"";
// `s` `n` times over.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// The sized root with `depth` elements nested in it around `inside`.
std::string Nested(int depth, const std::string& inside) {
  // The root counts as a level as well: a depth of 4,999 makes 5,000 open elements, the deepest
  // that is still read, and a depth of 5,000 makes 5,001, which gives 0 by 0.
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<g>";
  s += inside;
  for (int i = 0; i < depth; ++i) s += "</g>";
  return Svg(kSized, s);
}

// An empty pair of braces as the size is 0 by 0. It stands for several things in the tables, among
// them a document that is not well formed, a size without area, and a length that is deliberately
// not measured.
struct Case {
  const char* what;
  std::string text;
  ImageSize size;
};

// The checks go on after a failure, so one run lists the wrong cases of a table together. The
// document is printed with the label because some labels, such as "twice" or "at its bottom", mean
// little without the case before them.
void ExpectSizes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(SvgSize(c.text), c.size) << c.what << "\n" << c.text;
  }
}

// A side is turned into pixels at 96 to the inch and then rounded. 10pt is 10 * 96 / 72 = 13.33,
// so 13, and 20pt is 26.67, so 27. 40Q is 10mm, which is 37.8 and gives 38. A height of 5e-1 is
// 0.5 and goes up to 1.
TEST(SvgSize, AbsoluteLengthsInCssPixels) {
  ExpectSizes({
      {"unitless", Svg(kSized), {100, 50}},
      {"px", Svg("width=\"100px\" height=\"50px\""), {100, 50}},
      {"pt", Svg("width=\"10pt\" height=\"20pt\""), {13, 27}},
      {"pc", Svg("width=\"1pc\" height=\"2pc\""), {16, 32}},
      {"mm", Svg("width=\"10mm\" height=\"20mm\""), {38, 76}},
      {"cm", Svg("width=\"1cm\" height=\"2cm\""), {38, 76}},
      {"in", Svg("width=\"1in\" height=\"0.5in\""), {96, 48}},
      {"Q", Svg("width=\"40Q\" height=\"4q\""), {38, 4}},
      {"units in any case", Svg("width=\"100PX\" height=\"1IN\""), {100, 96}},
      {"em and rem: 16 pixels",
       Svg("width=\"10em\" height=\"5rem\""),
       {160, 80}},
      {"blanks around", Svg("width=\" 100 \" height=\"\t50\n\""), {100, 50}},
      {"number forms", Svg("width=\"1e2\" height=\"+.5E2\""), {100, 50}},
      {"signed exponent", Svg("width=\"1e+2\" height=\"5e-1\""), {100, 1}},
      {"leading zeros", Svg("width=\"100.0px\" height=\"0050\""), {100, 50}},
      {"single quotes",
       "<svg " + kNs + " width='100' height='50'/>",
       {100, 50}},
      {"the style attribute does not count",
       Svg(kSized + " style=\"width:200px;height:20px\""),
       {100, 50}},
      {"a prefixed width does not count",
       Svg(kSized + " xmlns:a=\"x\" a:width=\"10\""),
       {100, 50}},
  });
}

// Halves go up, so 2.5 gives 3 where rounding to even would give 2. The height of 0.13229166mm is
// 0.49999997 pixels and rounds to 0; one side of 0 makes the whole size 0 by 0, although the width
// is 15 pixels. Large values are held at 33554428, which is 2^25 - 4, even when the written number
// is beyond a double, as 1e400 is.
TEST(SvgSize, RoundedAndHeldAsBrowsersHoldThem) {
  ExpectSizes({
      {"below a half", Svg("width=\"10.4\" height=\"10.49\""), {10, 10}},
      {"a half and above", Svg("width=\"10.5\" height=\"10.9999\""), {11, 11}},
      {"1.5 and 2.5 up", Svg("width=\"1.5\" height=\"2.5\""), {2, 3}},
      {"just below a half pixel",
       Svg("width=\"3.96875mm\" height=\"0.13229166mm\""),
       {}},
      {"large", Svg("width=\"100000\" height=\"50\""), {100000, 50}},
      {"beyond the layout's range",
       Svg("width=\"1e9\" height=\"50\""),
       {33554428, 50}},
      {"far beyond", Svg("width=\"1e400\" height=\"50\""), {33554428, 50}},
  });
}

// With no usable side the box is 300 by 150, and a viewBox is fitted into it: 40 by 30 gives 150 *
// 40 / 30 = 200 wide, and 400 by 30 gives 300 * 30 / 400 = 22.5, so 23 high. With one usable side
// the viewBox makes the other, as in 100 * 7 / 3 = 233.
TEST(SvgSize, MissingSidesFromTheViewBoxOr300By150) {
  // A value that is no length counts as missing and does not stop the document, so a width of "1."
  // gives 300. A viewBox that fails its own checks is dropped in the same way: one 5e-7 high lies
  // under the limit and the height falls back to 150, while one 1e-5 high is kept and makes a
  // height of 0.001, which rounds to 0.
  ExpectSizes({
      {"nothing", Svg(""), {300, 150}},
      {"a viewBox: its shape in 300 by 150",
       Svg("viewBox=\"0 0 40 30\""),
       {200, 150}},
      {"a tall viewBox", Svg("viewBox=\"0 0 30 400\""), {11, 150}},
      {"a wide viewBox", Svg("viewBox=\"0 0 400 30\""), {300, 23}},
      {"commas and blanks", Svg("viewBox=\"0,0 40,30 \""), {200, 150}},
      {"a minus as separator", Svg("viewBox=\"0-10 40 30\""), {200, 150}},
      {"a width and the viewBox's shape",
       Svg("width=\"100\" viewBox=\"0 0 3 7\""),
       {100, 233}},
      {"a height and the viewBox's shape",
       Svg("height=\"60\" viewBox=\"0 0 40 30\""),
       {80, 60}},
      {"em and the viewBox's shape",
       Svg("width=\"1em\" viewBox=\"0 0 1 2\""),
       {16, 32}},
      {"a width alone", Svg("width=\"100\""), {100, 150}},
      {"a height alone", Svg("height=\"50\""), {300, 50}},
      {"percentages", Svg("width=\"100%\" height=\"50%\""), {300, 150}},
      {"percentages and a viewBox",
       Svg("width=\"100%\" height=\"50%\" viewBox=\"0 0 40 30\""),
       {200, 150}},
      {"a percentage beside a length",
       Svg("width=\"50%\" height=\"60\" viewBox=\"0 0 40 30\""),
       {80, 60}},
      {"auto", Svg("width=\"auto\" height=\"50\""), {300, 50}},
      {"empty", Svg("width=\"\" height=\"50\""), {300, 50}},
      {"no number", Svg("width=\"1.\" height=\"50\""), {300, 50}},
      {"an unknown unit", Svg("width=\"10x\" height=\"50\""), {300, 50}},
      {"a blank inside", Svg("width=\"100 px\" height=\"50\""), {300, 50}},
      {"size and viewBox", Svg(kSized + " viewBox=\"0 0 10 10\""), {100, 50}},
      {"a viewBox of three numbers", Svg("viewBox=\"0 0 40\""), {300, 150}},
      {"a viewBox of five", Svg("viewBox=\"0 0 40 30 5\""), {300, 150}},
      {"a viewBox without area", Svg("viewBox=\"0 0 0 30\""), {300, 150}},
      {"a negative viewBox", Svg("viewBox=\"0 0 -40 30\""), {300, 150}},
      {"viewBox is spelt with a capital",
       Svg("viewbox=\"0 0 40 30\""),
       {300, 150}},
      // A side of 2^-20 or less gives no viewBox.
      {"a viewBox of sides 1e-6", Svg("viewBox=\"0 0 1e-6 1e-6\""), {150, 150}},
      {"of 9.537e-7", Svg("viewBox=\"0 0 9.537e-7 9.537e-7\""), {150, 150}},
      {"of 2^-20",
       Svg("viewBox=\"0 0 9.5367431640625e-7 9.5367431640625e-7\""),
       {300, 150}},
      {"of 9.536e-7", Svg("viewBox=\"0 0 9.536e-7 9.536e-7\""), {300, 150}},
      {"a width and a viewBox 1e-5 high: no area",
       Svg("width=\"100\" viewBox=\"0 0 1 1e-5\""),
       {}},
      {"a width and a viewBox 5e-7 high",
       Svg("width=\"100\" viewBox=\"0 0 1 5e-7\""),
       {100, 150}},
      {"a height and a viewBox 1e-7 wide",
       Svg("height=\"100\" viewBox=\"0 0 1e-7 1\""),
       {300, 100}},
  });
}

// What comes before the root must not be mistaken for it: one comment holds an svg tag of 1 by 1,
// and one internal subset holds a comment whose closing bracket does not end the document type.
// Character references count as the characters they name, so 1 followed by references to 48 and
// hexadecimal 30 is 100.
TEST(SvgSize, WhatMayComeBeforeTheRoot) {
  ExpectSizes({
      {"an XML declaration",
       Svg(kSized, "",
           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"),
       {100, 50}},
      {"in single quotes", Svg(kSized, "", "<?xml version='1.1'?>"), {100, 50}},
      {"a comment",
       Svg(kSized, "", "<!-- <svg width=\"1\" height=\"1\"> -->"),
       {100, 50}},
      {"a document type",
       Svg(kSized, "",
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"),
       {100, 50}},
      {"an entity of the internal subset",
       Svg("width=\"&w;\" height=\"50\"", "",
           "<!DOCTYPE svg [ <!ENTITY w \"77\"> <!-- > --> ]>"),
       {77, 50}},
      {"a character reference",
       Svg("width=\"1&#48;&#x30;\" height=\"50\""),
       {100, 50}},
      {"processing instructions and blanks",
       Svg(kSized, "", "<?xml version=\"1.0\"?>\n<?xml-stylesheet x?>\n "),
       {100, 50}},
      {"a UTF-8 byte-order mark", Svg(kSized, "", "\xEF\xBB\xBF"), {100, 50}},
      {"a namespace prefix",
       "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" " + kSized +
           "><svg:rect/></svg:svg>",
       {100, 50}},
      {"comments after the root",
       Svg(kSized) + "<!-- x -->\n<?pi x?>",
       {100, 50}},
  });
  // UTF-16 with its byte-order mark, either order.
  std::string text = Svg(kSized), le = "\xFF\xFE", be = "\xFE\xFF";
  // Both byte orders are built from the same ASCII text, with a zero byte beside each character.
  // The braces make a string of two characters; parentheses would take the first as a count.
  for (char c : text) le += std::string{c, '\0'}, be += std::string{'\0', c};
  EXPECT_EQ(SvgSize(le), (ImageSize{100, 50}));
  EXPECT_EQ(SvgSize(be), (ImageSize{100, 50}));
  EXPECT_EQ(SvgSize(le.substr(2)), ImageSize{});  // without it
}

// A fault counts wherever it stands, also after the root has given a size: text behind the end tag
// takes the size away again. A negative width is a length and leaves no area, even beside a
// viewBox, whereas a width that is no length would count as missing.
TEST(SvgSize, NothingWhereBrowsersShowNothing) {
  // The viewport has no size here, so 10vw is 0. Two prefixes for one namespace make a:x and b:x
  // the same attribute, which may not come twice. The two depth cases both make 5,001 elements:
  // the root with 5,000 in it, and the root with 4,999 around an empty one.
  ExpectSizes({
      {"a width of 0", Svg("width=\"0\" height=\"50\""), {}},
      {"a negative width", Svg("width=\"-10\" viewBox=\"0 0 40 30\""), {}},
      {"viewport units", Svg("width=\"10vw\" height=\"5vh\""), {}},
      {"no namespace", "<svg " + kSized + "/>", {}},
      {"another namespace",
       "<svg xmlns=\"http://example.com/\" " + kSized + "/>",
       {}},
      {"another root", "<x " + kNs + " " + kSized + "/>", {}},
      {"not text",
       std::string("\x89PNG\r\n\x1A\n") + std::string(40, '\0'),
       {}},
      {"gzip", std::string("\x1F\x8B\x08") + std::string(20, '\0'), {}},
      {"HTML", "<html><body>x</body></html>", {}},
      // Not well-formed, anywhere in the document.
      {"text before the root", std::string("x") + Svg(kSized), {}},
      {"a blank before the XML declaration",
       Svg(kSized, "", " <?xml version=\"1.0\"?>"),
       {}},
      {"an XML declaration after a comment",
       Svg(kSized, "", "<!-- c --><?xml version=\"1.0\"?>"),
       {}},
      {"XML 2.0", Svg(kSized, "", "<?xml version=\"2.0\"?>"), {}},
      {"no version", Svg(kSized, "", "<?xml encoding=\"UTF-8\"?>"), {}},
      {"an unknown declaration",
       Svg(kSized, "", "<?xml version=\"1.0\" foo=\"bar\"?>"),
       {}},
      {"standalone maybe",
       Svg(kSized, "", "<?xml version=\"1.0\" standalone=\"maybe\"?>"),
       {}},
      {"two document types",
       Svg(kSized, "", "<!DOCTYPE svg><!DOCTYPE svg>"),
       {}},
      {"a double hyphen in a comment", Svg(kSized, "", "<!-- a -- b -->"), {}},
      {"an unclosed root", "<svg " + kNs + " " + kSized + ">", {}},
      {"unclosed inside", Svg(kSized, "<g><unclosed></g>"), {}},
      {"a wrong end tag", Svg(kSized, "<g></h>"), {}},
      {"text after the root", Svg(kSized) + "x", {}},
      {"an element after the root", Svg(kSized) + "<g/>", {}},
      {"an attribute twice", Svg(kSized + " width=\"10\""), {}},
      {"an attribute twice in one namespace",
       Svg(kSized + " xmlns:a=\"u\" xmlns:b=\"u\" a:x=\"1\" b:x=\"2\""),
       {}},
      {"an undeclared prefix", Svg(kSized, "<a:g/>"), {}},
      {"an undeclared attribute prefix", Svg(kSized + " a:x=\"1\""), {}},
      {"a prefix bound to nothing", Svg(kSized + " xmlns:a=\"\""), {}},
      {"an unquoted value", "<svg " + kNs + " width=100 height=\"50\"/>", {}},
      {"no blank between attributes",
       "<svg " + kNs + " width=\"100\"height=\"50\"/>",
       {}},
      {"< in a value", Svg(kSized + " id=\"a<b\""), {}},
      {"an undeclared entity", Svg(kSized, "<desc>&nbsp;</desc>"), {}},
      {"a bare ampersand", Svg(kSized, "<desc>a & b</desc>"), {}},
      {"]]> in text", Svg(kSized, "<desc>]]></desc>"), {}},
      {"a control character", Svg(kSized, "<desc>\x01</desc>"), {}},
      {"a reference to NUL", Svg(kSized, "<desc>&#0;</desc>"), {}},
      {"a reference to U+FFFE", Svg(kSized, "<desc>&#xFFFE;</desc>"), {}},
      {"U+FFFF", Svg(kSized, "<desc>\xEF\xBF\xBF</desc>"), {}},
      {"not UTF-8", Svg(kSized, "<desc>\xE9</desc>"), {}},
      {"5001 elements deep", Nested(5000, ""), {}},
      {"so with an empty one inside", Nested(4999, "<g/>"), {}},
      {"a surrogate in UTF-8", Svg(kSized, "<desc>\xED\xA0\x80</desc>"), {}},
      // Lengths that depend on the fonts at hand: not measured.
      {"ex", Svg("width=\"10ex\" height=\"5ex\""), {}},
      {"ch", Svg("width=\"10ch\" height=\"50\""), {}},
  });
}

// CSS math functions in the root's width and height, each
// with the size Chromium gives but where the value depends on the fonts at
// hand, or on a function of CSS not read here: those are not measured.
TEST(SvgSize, CssMathAsChromiumResolvesIt) {
  // With the height fixed at 50, the result tells how the width was taken: 300 by 50 when it was
  // no length and was ignored, 0 by 0 when it was a length without area or one that is not
  // measured.
  auto width = [](const std::string& w) {
    // Functions and parentheses are read 100 deep and no further: min( with 99 parentheses in it
    // is 100, while 101 nested calc( give no length. A missing closing parenthesis is no fault by
    // itself, as calc(10px shows.
    return Svg("width=\"" + w + "\" height=\"50\"");
  };
  // The viewBox is twice as wide as high, so the other side is half the width or twice the height.
  // A width of 15 makes 7.5 and so 8; a height of 15 makes 30.
  auto shaped = [](const std::string& side, const std::string& value) {
    // For a calculated side the other one is made before the first is held: calc(4e7px) gives a
    // width held at 33554432 but a height of 20000000, half of 4e7. A side written as a plain 1e9
    // is held first instead, as a later test shows.
    return Svg(side + "=\"" + value + "\" viewBox=\"0 0 4 2\"");
  };
  // Percentages take two passes. In the first a percentage is 0, in the second it is taken of the
  // first result: calc(50% + 10px) gives 10 and then 5 + 10 = 15. max(200%, 10px) gives 10 and
  // then 20, while min(50%, 10px) starts at 0 and stays there. hypot(30%, 40px) gives 40, then the
  // root of 12 * 12 + 40 * 40, about 41.8, so 42.
  ExpectSizes({
      {"a sum", width("calc(10px + 5px)"), {15, 50}},
      {"a length alone", width("calc(50px)"), {50, 50}},
      {"inches and pixels", width("calc(1in + 4px)"), {100, 50}},
      {"a product", width("calc(2 * 1pc)"), {32, 50}},
      {"the default font", width("calc(1rem + 1em)"), {32, 50}},
      {"the viewport, which has no size", width("calc(1vw + 10px)"), {10, 50}},
      {"min()", width("min(40px, 60px)"), {40, 50}},
      {"max()", width("max(40px, 60px)"), {60, 50}},
      {"min() of three", width("min(10px, 20px, 5px)"), {5, 50}},
      {"clamp() at its top", width("clamp(10px, 50px, 30px)"), {30, 50}},
      {"at its bottom", width("clamp(10px, 5px, 30px)"), {10, 50}},
      {"its bottom over its top", width("clamp(30px, 20px, 10px)"), {30, 50}},
      {"without a bottom", width("clamp(none, 20px, 10px)"), {10, 50}},
      {"without a top", width("clamp(10px, 20px, none)"), {20, 50}},
      {"numbers alone", width("calc(10 / 2)"), {5, 50}},
      {"a length over a length", width("calc(10px / 2px)"), {5, 50}},
      {"products before sums", width("calc(10px + 5px * 2)"), {20, 50}},
      {"from the left", width("calc(12px / 2 * 3)"), {18, 50}},
      {"parentheses", width("calc(10px - (5px - 2px))"), {7, 50}},
      {"functions inside", width("calc(min(10px, 20px) * 2)"), {20, 50}},
      {"calc() in min()", width("min(calc(10px + 5px), 100px)"), {15, 50}},
      {"in capitals", width("CALC(10px + 5px)"), {15, 50}},
      {"a comment", width("calc(10px/**/ + 5px)"), {15, 50}},
      {"a line end for a blank", width("calc(10px +\n5px)"), {15, 50}},
      {"not closed", width("calc(10px"), {10, 50}},
      {"pi", width("calc(pi * 1px)"), {3, 50}},
      {"rounded", width("calc(10.5px)"), {11, 50}},
      {"a height", Svg("width=\"40\" height=\"max(1in, 10px)\""), {40, 96}},
      {"with the viewBox's shape",
       shaped("width", "calc(10px + 5px)"),
       {15, 8}},
      {"abs()", width("abs(-10px)"), {10, 50}},
      {"sign()", width("calc(sign(-1px) * -10px)"), {10, 50}},
      {"round()", width("round(10.6px, 1px)"), {11, 50}},
      {"round() up", width("round(up, 10.1px, 5px)"), {15, 50}},
      {"round() of a length without a step", width("round(10.4px)"), {300, 50}},
      {"mod()", width("mod(-25px, 10px)"), {5, 50}},
      {"rem()", width("rem(25px, -10px)"), {5, 50}},
      {"mod() by 0", width("mod(25px, 0px)"), {}},
      {"hypot()", width("hypot(3px, 4px, 12px)"), {13, 50}},
      {"hypot() of a percentage", width("hypot(30%, 40px)"), {42, 50}},
      {"sqrt()", width("calc(sqrt(16) * 1px)"), {4, 50}},
      {"sqrt() of a length", width("sqrt(16px)"), {300, 50}},
      {"pow()", width("calc(pow(2, 10) * 1px)"), {1024, 50}},
      {"exp()", width("calc(exp(2) * 1px)"), {7, 50}},
      {"log()", width("calc(log(8, 2) * 1px)"), {3, 50}},
      // Not an expression: no length.
      {"+ without blanks", width("calc(10px+5px)"), {300, 50}},
      {"a signed number after a blank", width("calc(10px -5px)"), {300, 50}},
      {"a number and a length", width("calc(10px + 5)"), {300, 50}},
      {"a length times a length", width("calc(10px * 2px)"), {300, 50}},
      {"an angle", width("calc(10deg)"), {300, 50}},
      {"a blank before the parenthesis", width("calc (10px)"), {300, 50}},
      {"text after it", width("calc(10px)x"), {300, 50}},
      {"a product of a function", width("sign(1px) * 10px"), {300, 50}},
      {"clamp() of two", width("clamp(10px, 20px)"), {300, 50}},
      {"min() of nothing", width("min()"), {300, 50}},
      {"100 functions and parentheses deep",
       width("min(" + Repeat("(", 99) + "10px" + Repeat(")", 99) + ", 20px)"),
       {10, 50}},
      {"101",
       width(Repeat("calc(", 101) + "10px" + Repeat(")", 101)),
       {300, 50}},
      {"64 KiB of parentheses",
       width("calc(" + std::string(65000, '(') + "10px)"),
       {300, 50}},
      // Negative, not a number, or infinite.
      {"negative", width("calc(10px - 20px)"), {}},
      {"min() of a negative", width("min(-10px, 5px)"), {}},
      {"NaN", width("calc(nan * 1px)"), {}},
      {"over 0", width("calc(10px / 0)"), {33554432, 50}},
      {"beyond the layout range, and the viewBox's shape",
       shaped("width", "calc(4e7px)"),
       {33554432, 20000000}},
      {"infinite, and the viewBox's shape",
       shaped("width", "calc(infinity * 1px)"),
       {33554432, 33554432}},
      {"a written length beyond it, and the viewBox's shape",
       Svg("width=\"2e7px\" viewBox=\"0 0 1 2\""),
       {20000000, 33554432}},
      // A percentage: of nothing first, then of what that gave, as Chromium
      // gives it for a picture not yet laid out (once laid out, it is taken
      // of the box the picture is shown in).
      {"a percentage alone", width("calc(50%)"), {300, 50}},
      {"percentages alone", width("min(50%, 60%)"), {300, 50}},
      {"half of itself", width("calc(50% + 10px)"), {15, 50}},
      {"twice", width("calc(200% + 10px)"), {30, 50}},
      {"less", width("calc(-50% + 20px)"), {10, 50}},
      {"of 0", width("calc(100% + 0px)"), {}},
      {"of a negative", width("calc(-200% - 10px)"), {}},
      {"min() of one", width("min(50%, 10px)"), {}},
      {"max() of one", width("max(200%, 10px)"), {20, 50}},
      {"clamp() of one", width("clamp(1px, 50%, 100px)"), {1, 50}},
      {"in both sides",
       Svg("width=\"calc(50% + 10px)\" height=\"calc(100% + 20px)\""),
       {15, 40}},
      {"a height, and the viewBox's shape",
       shaped("height", "calc(50% + 10px)"),
       {30, 15}},
      // Chromium shows these at sizes that depend on its fonts, or on
      // functions not read here.
      {"ex", width("calc(1ex)"), {}},
      {"ch in a sum", width("calc(1ch + 1px)"), {}},
      {"ex in min()", width("min(1ex, 10px)"), {}},
      {"sin()", width("calc(sin(90deg) * 10px)"), {}},
      {"var() inside", width("calc(var(--x, 10px))"), {}},
  });
}

// These look like the faults above but are allowed. A closing bracket inside a value does not end
// the tag, and markup inside CDATA is text. With 4,999 elements in the root, the depth is exactly
// at its limit.
TEST(SvgSize, WellFormedDetailsThatDoNotStopIt) {
  ExpectSizes({
      {"> in a value", Svg(kSized + " id=\"a>b\""), {100, 50}},
      {"CDATA", Svg(kSized, "<desc><![CDATA[ <&> ]]></desc>"), {100, 50}},
      {"5000 elements deep", Nested(4999, "x"), {100, 50}},
      {"a blank in an end tag", Svg(kSized, "<g></g >"), {100, 50}},
      {"line ends of CR",
       "<svg " + kNs + "\rwidth=\"100\"\rheight=\"50\"/>",
       {100, 50}},
      {"non-ASCII names", Svg(kSized, "<g\xC3\xA9/>"), {100, 50}},
      {"xml: attributes", Svg(kSized + " xml:space=\"preserve\""), {100, 50}},
      {"an external entity",
       Svg(kSized, "<desc>&e;</desc>",
           "<!DOCTYPE svg [ <!ENTITY e SYSTEM \"x.txt\"> ]>"),
       {100, 50}},
      {"a parameter entity",
       Svg(kSized, "", "<!DOCTYPE svg [ <!ENTITY % p \"x\"> ]>"),
       {100, 50}},
  });
}

// The edges of XML and of its namespaces. Each expected size is the one
// Chromium 156 showed the document at in an image (0 and 0: nothing shown).

// A document type of the internal subset `subset`, before the root.
std::string Subset(const std::string& subset) {
  return "<!DOCTYPE svg [" + subset + "]>";
}
// Entities e0 "x", and e1 to e`n`, each the reference to the one before.
std::string Chain(int n) {
  // A reference to the entity numbered n makes n + 1 references in all, for e0 is counted too: e9
  // gives ten, which one reference in content may still lead to, and e10 gives eleven, which is
  // too many.
  std::string s = "<!ENTITY e0 \"x\">";
  for (int i = 1; i <= n; ++i)
    s += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) +
         ";\">";
  return Subset(s);
}
// Entities l0 "lol", and l1 to l`n`, each `fan` references to the one before.
std::string Laughs(int n, int fan) {
  // With n of 2 and a fan of 2, one reference to l2 leads to 1 + 2 + 4 = 7 references; with a fan
  // of 3 it is 1 + 3 + 9 = 13. With n of 9 and a fan of 10 the full text would be "lol" a thousand
  // million times, from a few hundred bytes.
  std::string s = "<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= n; ++i)
    s += "<!ENTITY l" + std::to_string(i) + " \"" +
         Repeat("&l" + std::to_string(i - 1) + ";", fan) + "\">";
  return Subset(s);
}
// The input must be ASCII, since each byte becomes one 16-bit unit. Callers that join pieces take
// the mark off the later ones with substr(2), for in the middle of the text it would be a
// character of its own.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// The outcome turns on where a reference stands. In an attribute the references inside the
// entity's text are not followed: the width becomes the six characters of two references to b,
// which are no length, hence 300. In content the text is read as markup, so its references are
// followed, and a loop or an undeclared name stops the document.
TEST(SvgSize, EntitiesAsChromiumReadsThem) {
  const std::string w77 = Subset("<!ENTITY w \"&#55;&#55;\">");
  // A reference to 38 in a literal is turned into a plain ampersand when the entity is declared.
  // Used in content, that text is read again, and the bare ampersand is a fault. The limit on
  // references applies to one reference of the document at a time: e9 makes ten, and two of them
  // side by side still pass.
  ExpectSizes({
      // Character references in a literal are replaced when it is declared.
      {"character references in the literal",
       Svg("width=\"&w;\" height=\"50\"", "", w77),
       {77, 50}},
      {"a reference to NUL in a literal never used",
       Svg(kSized, "", Subset("<!ENTITY w \"&#0;\">")),
       {}},
      {"a general reference in a literal is kept, unchecked",
       Svg(kSized, "", Subset("<!ENTITY w \"a & b &zz;\">")),
       {100, 50}},
      {"the first declaration counts",
       Svg("width=\"&w;\" height=\"50\"", "",
           Subset("<!ENTITY w \"11\"><!ENTITY w \"22\">")),
       {11, 50}},
      // In an attribute the entity's text is taken once, as it is.
      {"references in the text left in an attribute",
       Svg("width=\"&a;\" height=\"50\"", "",
           Subset("<!ENTITY b \"8\"><!ENTITY a \"&b;&b;\">")),
       {300, 50}},
      {"so a loop does not matter there",
       Svg(kSized + " id=\"&a;\"", "",
           Subset("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">")),
       {100, 50}},
      {"nor < in the text",
       Svg(kSized + " id=\"&w;\"", "", Subset("<!ENTITY w \"a&#60;b\">")),
       {100, 50}},
      {"an external entity gives nothing",
       Svg("width=\"&e;\" height=\"50\"", "",
           Subset("<!ENTITY e SYSTEM \"w.txt\">")),
       {300, 50}},
      // In content the text is read as markup where it stands.
      {"elements",
       Svg(kSized, "&e;&e;", Subset("<!ENTITY e \"<g/>\">")),
       {100, 50}},
      {"an element opened in it, closed after it",
       Svg(kSized, "&e;</g>", Subset("<!ENTITY e \"<g>\">")),
       {100, 50}},
      {"an element opened in it, never closed",
       Svg(kSized, "&e;", Subset("<!ENTITY e \"<g>\">")),
       {}},
      {"a bare ampersand in it",
       Svg(kSized, "<desc>&e;</desc>", Subset("<!ENTITY e \"a &#38; b\">")),
       {}},
      {"an undeclared entity in it",
       Svg(kSized, "<desc>&e;</desc>", Subset("<!ENTITY e \"&zz;\">")),
       {}},
      {"]]> in it",
       Svg(kSized, "<desc>&e;</desc>", Subset("<!ENTITY e \"]]>\">")),
       {}},
      {"an undeclared prefix in it",
       Svg(kSized, "&e;", Subset("<!ENTITY e \"<a:g/>\">")),
       {}},
      {"a prefix declared outside it",
       Svg(kSized + " xmlns:a=\"u\"", "&e;", Subset("<!ENTITY e \"<a:g/>\">")),
       {100, 50}},
      {"a loop",
       Svg(kSized, "&a;", Subset("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">")),
       {}},
      {"ten references from one",
       Svg(kSized, "<desc>&e9;</desc>", Chain(9)),
       {100, 50}},
      {"eleven", Svg(kSized, "<desc>&e10;</desc>", Chain(10)), {}},
      {"ten, twice", Svg(kSized, "<desc>&e9;&e9;</desc>", Chain(9)), {100, 50}},
      {"seven by fanning out",
       Svg(kSized, "<desc>&l2;</desc>", Laughs(2, 2)),
       {100, 50}},
      {"thirteen by fanning out",
       Svg(kSized, "<desc>&l2;</desc>", Laughs(2, 3)),
       {}},
      {"external and unparsed entities in content",
       Svg(kSized, "&e;&u;",
           Subset("<!ENTITY e SYSTEM \"x\"><!ENTITY u SYSTEM \"x\" NDATA n>")),
       {100, 50}},
      // Where no entity may stand.
      {"before the root",
       Svg(kSized, "", Subset("<!ENTITY e \"x\">") + "&e;"),
       {}},
  });
}

// The size may come from the document type when the root does not write it. The first default
// declared for an attribute holds, and a written attribute goes before it: 10 is kept against a
// default of 222. An unknown type such as FOO does not take the default away.
TEST(SvgSize, AttributeDefaultsOfTheDocumentType) {
  // An entity in a default must be declared before it: with w declared afterwards the document is
  // refused, though the size does not depend on the id. The prefixed root takes its default from a
  // list for svg:svg. A default also counts in the check for repeated attributes: a:x from the
  // list and b:x from the tag are one name in namespace u.
  ExpectSizes({
      {"a width",
       Svg("height=\"50\"", "", Subset("<!ATTLIST svg width CDATA \"222\">")),
       {222, 50}},
      {"fixed",
       Svg("height=\"50\"", "",
           Subset("<!ATTLIST svg width CDATA #FIXED \"222\">")),
       {222, 50}},
      {"a viewBox",
       Svg("", "", Subset("<!ATTLIST svg viewBox CDATA \"0 0 40 30\">")),
       {200, 150}},
      {"two in one list",
       Svg("", "",
           Subset("<!ATTLIST svg width CDATA \"30\" height CDATA \"20\">")),
       {30, 20}},
      {"after an implied one",
       Svg("", "", Subset("<!ATTLIST svg id ID #IMPLIED width CDATA \"31\">")),
       {31, 150}},
      {"after an unknown type",
       Svg("height=\"20\"", "",
           Subset("<!ATTLIST svg foo FOO \"x\" width CDATA \"34\">")),
       {34, 20}},
      {"the attribute written counts",
       Svg("width=\"10\" height=\"50\"", "",
           Subset("<!ATTLIST svg width CDATA \"222\">")),
       {10, 50}},
      {"the first default counts",
       Svg("height=\"50\"", "",
           Subset("<!ATTLIST svg width CDATA \"222\"><!ATTLIST svg width CDATA "
                  "\"333\">")),
       {222, 50}},
      {"an entity in the default",
       Svg("height=\"50\"", "",
           Subset("<!ENTITY w \"44\"><!ATTLIST svg width CDATA \"&w;\">")),
       {44, 50}},
      {"an entity declared after it",
       Svg("height=\"20\"", "",
           Subset("<!ATTLIST svg id CDATA \"&w;\"><!ENTITY w \"38\">")),
       {}},
      {"another element's",
       Svg("height=\"50\"", "", Subset("<!ATTLIST g width CDATA \"222\">")),
       {300, 50}},
      {"the namespace",
       Subset("<!ATTLIST svg xmlns CDATA \"http://www.w3.org/2000/svg\">") +
           "<svg " + kSized + "/>",
       {100, 50}},
      {"a prefix's declaration",
       Svg(kSized, "<g><a:h/></g>", Subset("<!ATTLIST g xmlns:a CDATA \"u\">")),
       {100, 50}},
      {"an attribute that comes twice by its namespace",
       Svg(kSized + " xmlns:a=\"u\" xmlns:b=\"u\"", "<g b:x=\"2\"/>",
           Subset("<!ATTLIST g a:x CDATA \"1\">")),
       {}},
      {"a parameter entity for the default",
       Svg("height=\"50\"", "",
           Subset("<!ENTITY % d '\"66\"'><!ATTLIST svg width CDATA %d;>")),
       {300, 50}},
      {"a prefixed root",
       "<!DOCTYPE svg:svg [<!ATTLIST svg:svg width CDATA \"222\">]>"
       "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" height=\"50\"/>",
       {222, 50}},
  });
}

// An attribute-list declaration as Chromium reads it: a name missing where
// one must come, or a name without a blank after it, stops the document;
// what stands between a name and its default does not.
TEST(SvgSize, DamagedAttributeListDeclarations) {
  // No element f is in the document and the root has its own size, so the declaration decides just
  // whether the document is read: 40 by 30 if it is, 0 by 0 if not.
  auto list = [](const std::string& declaration) {
    return Svg("width=\"40\" height=\"30\"", "",
               Subset("<!ATTLIST " + declaration + ">"));
  };
  // Here the root has no width. 70 shows that the default was taken, 300 would show that it was
  // skipped, and 0 by 0 shows that the declaration stopped the document.
  auto width = [](const std::string& declaration) {
    return Svg("height=\"30\"", "", Subset("<!ATTLIST " + declaration + ">"));
  };
  // Blanks decide several pairs. An attribute's name with a blank before the end passes, and
  // without the blank it stops the document. After a literal no blank is needed, so a name may
  // follow it directly, while the keyword #FIXED right before a quote is a fault.
  ExpectSizes({
      {"no attribute's name after the element's", list("f }"), {}},
      {"a literal there", list("f \"x\""), {}},
      {"a keyword there", list("f #IMPLIED"), {}},
      {"a name starting with a digit there", list("f 1a CDATA #IMPLIED"), {}},
      {"no name after a literal default", list("f a CDATA \"x\" }"), {}},
      {"a literal after a keyword default",
       list("f a CDATA #IMPLIED \"x\""),
       {}},
      {"two keyword defaults", list("f a CDATA #IMPLIED #IMPLIED"), {}},
      {"the element's name before a parenthesis",
       list("f(a) CDATA #IMPLIED"),
       {}},
      {"an attribute's name before a quote", list("f a\"x\""), {}},
      {"before a parenthesis", list("f a(x|y) \"x\""), {}},
      {"before the end", list("f a"), {}},
      {"a last name before the end", list("f a CDATA #IMPLIED b"), {}},
      {"a keyword before a quote", list("f a CDATA #FIXED\"x\""), {}},
      {"a keyword before a brace", list("f a CDATA #IMPLIED}"), {}},
      {"an unknown keyword before a default",
       width("svg width CDATA #FOO \"70\""),
       {}},
      {"a default after #REQUIRED",
       width("svg width CDATA #REQUIRED \"70\""),
       {}},
      {"an unknown type", list("f a FOO \"x\""), {40, 30}},
      {"an unknown default", list("f a CDATA FOO"), {40, 30}},
      {"an unknown keyword", list("f a CDATA #FOO"), {40, 30}},
      {"#FIXED without its literal", list("f a CDATA #FIXED"), {40, 30}},
      {"#FIXED before #IMPLIED", list("f a CDATA #FIXED #IMPLIED"), {40, 30}},
      {"a brace for the type", list("f a } \"x\""), {40, 30}},
      {"an enumeration not closed", list("f a (x|y"), {40, 30}},
      {"nothing after the name", list("f a "), {40, 30}},
      {"a literal right after the type", list("f a CDATA\"x\""), {40, 30}},
      {"a name right after a literal",
       list("f a CDATA \"x\"b CDATA #IMPLIED"),
       {40, 30}},
      {"a brace after a name and a blank", list("f a CDATA 'x' b }"), {40, 30}},
      {"an element without attributes", list("f"), {40, 30}},
      {"no element's name", list("1f a CDATA #IMPLIED"), {40, 30}},
      {"nothing at all", list(""), {40, 30}},
      {"a default after an unknown type",
       width("svg width FOO \"70\""),
       {70, 30}},
      {"after a brace", width("svg width } \"70\""), {70, 30}},
      {"without a type", width("svg width \"70\""), {70, 30}},
      {"#FIXED without a type", width("svg width #FIXED \"70\""), {70, 30}},
  });
}

// Places where Chromium lets pass what XML does not allow, and the
// neighbouring ones where it does not.
TEST(SvgSize, WhatChromiumLetsPass) {
  const std::string root = "<svg " + kNs + " width=\"40\" height=\"30\"/>";
  auto subset = [&](const std::string& declarations) {
    return Subset(declarations) + root;
  };
  auto value = [&](const std::string& id) {
    return "<svg " + kNs + " width=\"40\" height=\"30\" id=\"" + id + "\"/>";
  };
  // A prefix may be declared under a name that an element may not use: declaring 8a on the root
  // passes by itself, but an element 8a:g inside stops the document.
  auto tagged = [&](const std::string& attributes, const std::string& inside) {
    return "<svg " + kNs + " width=\"40\" height=\"30\" " + attributes + ">" +
           inside + "</svg>";
  };
  // The text after the declaration is plain ASCII, so it can be read whatever encoding is named;
  // the cases show that an empty or unknown name is not itself a fault.
  auto declared = [&](const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + root;
  };
  // Some literals are cut in two after a control character because a hexadecimal escape takes in
  // the hexadecimal digits that follow: \x01b would be the one character 0x1B. The NUL case makes
  // its byte as a string of length one, since a NUL in a plain literal would end the text there.
  // In a value, < passes before a slash but not before a blank or at the end.
  ExpectSizes({
      // Control characters.
      {"in a comment of the internal subset",
       subset("<!-- a\x01"
              "b -->"),
       {40, 30}},
      {"in the system literal",
       "<!DOCTYPE svg SYSTEM \"a\x01"
       "b\">" +
           root,
       {40, 30}},
      {"NUL there",
       "<!DOCTYPE svg SYSTEM \"a" + std::string(1, '\0') + "b\">" + root,
       {40, 30}},
      {"in an element's declaration",
       subset("<!ELEMENT s\x01vg ANY>"),
       {40, 30}},
      {"in an attribute's type",
       subset("<!ATTLIST f a C\x01"
              "DATA #IMPLIED>"),
       {40, 30}},
      {"after an entity's value",
       subset("<!ENTITY w \"7\"_\x0c"
              "P#w\x12>"),
       {40, 30}},
      {"in a processing instruction of the subset",
       subset("<?p a\x01"
              "b?>"),
       {}},
      {"in an entity's value",
       subset("<!ENTITY e \"a\x01"
              "b\">"),
       {}},
      {"in a default",
       subset("<!ATTLIST f a CDATA \"a\x01"
              "b\">"),
       {}},
      {"between declarations",
       subset("<!ENTITY a 'x'>\x01<!ENTITY b 'y'>"),
       {}},
      {"in the public literal",
       "<!DOCTYPE svg PUBLIC \"a\x01"
       "b\" \"c\">" +
           root,
       {}},
      {"in a comment before the document type",
       "<!-- a\x01"
       "b -->" +
           root,
       {}},
      {"in one after the root",
       root + "<!-- a\x01"
              "b -->",
       {}},
      // The document type.
      {"an internal subset right after the name",
       "<!DOCTYPE svg[<!ENTITY w \"7\">]>" + root,
       {}},
      {"right after the system literal",
       "<!DOCTYPE svg SYSTEM \"x\"[]>" + root,
       {40, 30}},
      {"an element's name that begins with a hyphen",
       subset("<!ATTLIST -f a CDATA \"x\">"),
       {40, 30}},
      {"with a digit, for no element of that name",
       "<!DOCTYPE svg [<!ATTLIST 1svg width CDATA \"70\">]><svg " + kNs +
           " height=\"30\"/>",
       {300, 30}},
      {"with a brace", subset("<!ATTLIST {vg a CDATA \"x\">"), {}},
      {"< before a default", subset("<!ATTLIST f a < \"x\">"), {}},
      {"! before a default", subset("<!ATTLIST f a ! \"x\">"), {40, 30}},
      {"no blank before the document type's name",
       "<!DOCTYPEsvg [<!ENTITY w \"7\">]>" + root,
       {40, 30}},
      {"no name", "<!DOCTYPE [<!ENTITY w \"7\">]>" + root, {}},
      {"a name beginning with a digit", "<!DOCTYPE 1svg>" + root, {}},
      // Qualified names.
      {"a prefix beginning with a digit",
       tagged("xmlns:8a=\"http://x\"", ""),
       {40, 30}},
      {"a local name beginning with a hyphen",
       tagged("xmlns:x=\"u\" x:-y=\"1\"", ""),
       {40, 30}},
      {"an element's", tagged("xmlns:x=\"u\"", "<x:8y/>"), {40, 30}},
      {"an element's prefix beginning with a digit",
       tagged("xmlns:8a=\"u\"", "<8a:g/>"),
       {}},
      // Attribute values.
      {"</ in a value", value("a</b"), {40, 30}},
      {"in a width, no length",
       "<svg " + kNs + " width=\"4</svg>\" height=\"30\"/>",
       {300, 30}},
      {"< and a blank in a value", value("a< b"), {}},
      {"< at a value's end", value("a<"), {}},
      // The XML declaration.
      {"an encoding's name after a blank", declared(" UTF-8"), {40, 30}},
      {"an empty one", declared(""), {40, 30}},
      {"an unknown one", declared("foo"), {40, 30}},
  });
}

// A name is judged by its decoded characters, and the first is held to a narrower set than the
// rest: the middle dot, bytes C2 B7, is refused in front and passes after g. U+10000 passes and
// U+F0000 does not, though both take four bytes.
TEST(SvgSize, NamesOfXml10FifthEdition) {
  ExpectSizes({
      {"a combining mark first", Svg(kSized, "<\xCC\x81g/>"), {}},
      {"U+00D7", Svg(kSized, "<g\xC3\x97/>"), {}},
      {"an ideographic space", Svg(kSized, "<g\xE3\x80\x80/>"), {}},
      {"U+0096", Svg(kSized, "<g\xC2\x96/>"), {}},
      {"U+037E", Svg(kSized, "<g\xCD\xBE/>"), {}},
      {"U+F0000", Svg(kSized, "<\xF3\xB0\x80\x80/>"), {}},
      {"a middle dot first", Svg(kSized, "<\xC2\xB7g/>"), {}},
      {"a digit first", Svg(kSized + " 1a=\"x\""), {}},
      {"a middle dot after", Svg(kSized, "<g\xC2\xB7/>"), {100, 50}},
      {"U+2070 first", Svg(kSized, "<\xE2\x81\xB0/>"), {100, 50}},
      {"a CJK ideograph", Svg(kSized, "<\xE6\xBC\xA2/>"), {100, 50}},
      {"U+FFFD", Svg(kSized, "<\xEF\xBF\xBD/>"), {100, 50}},
      {"U+10000", Svg(kSized, "<\xF0\x90\x80\x80/>"), {100, 50}},
  });
}

// A namespace declaration that comes twice is not the fault that a repeated attribute is; the
// first one holds. With the SVG namespace first and another second the root is SVG, and the other
// way round it gives 0 by 0.
TEST(SvgSize, NamespacesInXml) {
  // A name may have one colon with something on both sides of it: a:b:c, a: and :g are refused.
  // The prefix xml may be bound to its own namespace but not to another, and xmlns may not be
  // declared.
  ExpectSizes({
      {"xml bound to another name",
       Svg(kSized + " xmlns:xml=\"http://x\""),
       {}},
      {"xml bound to its own",
       Svg(kSized + " xmlns:xml=\"http://www.w3.org/XML/1998/namespace\""),
       {100, 50}},
      {"xmlns declared", Svg(kSized + " xmlns:xmlns=\"http://x\""), {}},
      {"the XML namespace as the default",
       Svg(kSized, "<g xmlns=\"http://www.w3.org/XML/1998/namespace\"/>"),
       {}},
      {"the declarations' namespace as the default",
       Svg(kSized, "<g xmlns=\"http://www.w3.org/2000/xmlns/\"/>"),
       {}},
      {"another prefix for the XML namespace",
       Svg(kSized + " xmlns:a=\"http://www.w3.org/XML/1998/namespace\""),
       {100, 50}},
      {"two colons in an element",
       Svg(kSized + " xmlns:a=\"u\"", "<a:b:c/>"),
       {}},
      {"two colons in an attribute",
       Svg(kSized + " xmlns:a=\"u\" a:b:c=\"1\""),
       {}},
      {"an empty local part", Svg(kSized + " xmlns:a=\"u\"", "<a:/>"), {}},
      {"an empty local attribute", Svg(kSized + " xmlns:a=\"u\" a:=\"1\""), {}},
      {"an empty prefix", Svg(kSized + " :a=\"1\""), {}},
      {"an element of an empty prefix", Svg(kSized, "<:g/>"), {}},
      {"xmlns:=\"\"", Svg(kSized + " xmlns:=\"\""), {}},
      {"xmlns:=\"u\"", Svg(kSized + " xmlns:=\"u\""), {}},
      {"a prefix declared twice",
       Svg(kSized + " xmlns:a=\"u\" xmlns:a=\"v\""),
       {100, 50}},
      {"the default twice: the first counts",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns=\"http://x\" " +
           kSized + "/>",
       {100, 50}},
      {"so not the second",
       "<svg xmlns=\"http://x\" xmlns=\"http://www.w3.org/2000/svg\" " +
           kSized + "/>",
       {}},
      {"a prefix twice: the first counts",
       "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" xmlns:s=\"http://x\" " +
           kSized + "/>",
       {100, 50}},
      {"xml:foo", Svg(kSized + " xml:foo=\"en\""), {100, 50}},
  });
}

// Parameter entities work in two places. In an entity's literal the reference is replaced by its
// text, so w becomes 66. Between declarations the text is read as further declarations, so it can
// give the root a default width of 99, and text that is no declaration stops the document.
TEST(SvgSize, DocumentTypeDeclaration) {
  // The name in the document type need not be the root's, so foo passes. What follows it is held
  // to its form: SYSTEM needs a literal and PUBLIC two, though the blank before SYSTEM's literal
  // may be missing. Junk after an entity's literal passes, junk after the subset does not.
  ExpectSizes({
      {"junk after the name", Svg(kSized, "", "<!DOCTYPE s|g>"), {}},
      {"SYSTEM without a literal",
       Svg(kSized, "", "<!DOCTYPE svg SYSTEM>"),
       {}},
      {"PUBLIC with one literal",
       Svg(kSized, "", "<!DOCTYPE svg PUBLIC \"x\">"),
       {}},
      {"a public literal of other characters",
       Svg(kSized, "", "<!DOCTYPE svg PUBLIC \"x{\" \"y\">"),
       {}},
      {"an unknown word", Svg(kSized, "", "<!DOCTYPE svg FOO>"), {}},
      {"junk after the subset", Svg(kSized, "", "<!DOCTYPE svg [] x>"), {}},
      {"SYSTEM without a blank before the literal",
       Svg(kSized, "", "<!DOCTYPE svg SYSTEM\"x\">"),
       {100, 50}},
      {"another name than the root's",
       Svg(kSized, "", "<!DOCTYPE foo>"),
       {100, 50}},
      {"a document type inside", Svg(kSized, "<!DOCTYPE svg>"), {}},
      {"an unknown declaration", Svg(kSized, "", Subset("<!FOO bar>")), {}},
      {"text", Svg(kSized, "", Subset("junk")), {}},
      {"element, attribute-list and notation declarations",
       Svg(kSized, "",
           Subset("<!ELEMENT svg ANY><!ELEMENT g WHATEVER><!ATTLIST svg w "
                  "FOO \"1\"><!NOTATION n SYSTEM \"x\"><!-- c --><?pi x?>")),
       {100, 50}},
      {"an entity without the blank after its name",
       Svg(kSized, "", Subset("<!ENTITY w!\"7\">")),
       {}},
      {"or before its literal",
       Svg(kSized, "", Subset("<!ENTITY w\"7\">")),
       {}},
      {"junk after an entity's literal",
       Svg(kSized, "", Subset("<!ENTITY w \"7\" x>")),
       {100, 50}},
      {"% alone in a literal",
       Svg(kSized, "", Subset("<!ENTITY w \"a%b\">")),
       {}},
      {"a parameter entity in a literal",
       Svg("width=\"&w;\" height=\"50\"", "",
           Subset("<!ENTITY % p \"66\"><!ENTITY w \"%p;\">")),
       {66, 50}},
      {"an undeclared one there",
       Svg(kSized, "", Subset("<!ENTITY w \"%p;\">")),
       {}},
      {"a parameter entity between declarations",
       Svg("height=\"50\"", "",
           Subset("<!ENTITY % p \"<!ATTLIST svg width CDATA '99'>\">%p;")),
       {99, 50}},
      {"through another",
       Svg("width=\"&w;\" height=\"50\"", "",
           Subset("<!ENTITY % a \"<!ENTITY w '5'>\"><!ENTITY % b \"%a;\">%b;")),
       {5, 50}},
      {"in a declaration",
       Svg(kSized, "",
           Subset("<!ENTITY % p \"CDATA\"><!ATTLIST svg id %p; #IMPLIED>")),
       {100, 50}},
      {"of text", Svg(kSized, "", Subset("<!ENTITY % p \"junk\"> %p;")), {}},
      {"in a loop",
       Svg(kSized, "", Subset("<!ENTITY % a \"%b;\"><!ENTITY % b \"%a;\">%a;")),
       {}},
      {"a processing instruction without a blank after its target",
       Svg(kSized, "", "<?ab&c?>"),
       {}},
      {"one without a body", Svg(kSized, "", "<?ab?>"), {100, 50}},
      {"xml in any case as its target", Svg(kSized, "", "<?XmL x?>"), {}},
  });
}

TEST(SvgSize, Xml11ReferencesToControlCharacters) {
  const std::string v11 = "<?xml version=\"1.1\"?>",
                    v10 = "<?xml version=\"1.0\"?>";
  // Version 1.1 allows a reference to U+0001 but not the character itself. An entity falls under
  // the second rule: its literal turns the reference into the character when it is declared, and
  // in content that character is read as if it had been written. Version 1.2 is read as well,
  // unlike the 2.0 of an earlier test.
  ExpectSizes({
      {"in 1.1", Svg(kSized, "<desc>&#x1;</desc>", v11), {100, 50}},
      {"in an attribute", Svg(kSized + " id=\"&#x1;\"", "", v11), {100, 50}},
      {"in 1.0", Svg(kSized, "<desc>&#x1;</desc>", v10), {}},
      {"NUL in 1.1", Svg(kSized, "<desc>&#0;</desc>", v11), {}},
      {"written as it is", Svg(kSized, "<desc>\x01</desc>", v11), {}},
      {"from an entity's text in content",
       Svg(kSized, "<desc>&e;</desc>", v11 + Subset("<!ENTITY e \"&#1;\">")),
       {}},
      {"U+0085 as it is", Svg(kSized, "<desc>\xC2\x85</desc>", v11), {100, 50}},
      {"version 1.2", Svg(kSized, "", "<?xml version=\"1.2\"?>"), {100, 50}},
  });
}

// The work in these comes from repetition: 250 elements used 20,000 times are 5 million, 10,000
// bytes used 3,000 times are 30 MB, and 1,000 prefixed elements used 3,000 times are 3 million,
// each from less than 100 kB of text.
TEST(SvgSize, BoundedWhateverTheNames) {
  // Attributes on one element: 65,536, namespace declarations not counted.
  auto attributes = [](int n, const std::string& prefix) {
    std::string s = "<svg " + kNs;
    // The number in each name keeps the attributes apart; a repeated name would be a fault of its
    // own and hide the limit on their count.
    for (int i = 0; i < n; ++i)
      s += " " + prefix + std::to_string(i) + "=\"u\"";
    return s + "/>";
  };
  // Whether an entity's text is allowed depends on the prefixes in force where it is used: a:g
  // passes under u and under v, and is refused where a has no namespace. Likewise a:x and b:x are
  // two attributes while the prefixes differ in namespace, and one attribute twice when both are
  // u. What was found for one use cannot simply be kept for the next.
  ExpectSizes({
      {"65,536 attributes", attributes(65536, "a"), {300, 150}},
      {"65,537", attributes(65537, "a"), {}},
      {"60,000 prefixes declared", attributes(60000, "xmlns:a"), {300, 150}},
      {"defaults for 20,000 elements",
       [] {
         // A function called on the spot makes this text. It holds 20,000 elements g0, g1 and so
         // on, each with defaults of its own; comparing each element with each declaration would
         // take 400 million steps.
         std::string subset, content;
         for (int i = 0; i < 20000; ++i) {
           std::string name = std::to_string(i);
           subset +=
               "<!ATTLIST g" + name + " width CDATA \"1\" xmlns CDATA \"u\">";
           content += "<g" + name + "/>";
         }
         return Svg("", content, Subset(subset));
       }(),
       {300, 150}},
      {"an entity of elements used 20,000 times",
       Svg(kSized, Repeat("&e;", 20000),
           Subset("<!ENTITY e \"" + Repeat("<g/>", 250) + "\">")),
       {100, 50}},
      {"an entity of text used 20,000 times",
       Svg(kSized, "<desc>" + Repeat("&e;", 20000) + "</desc>",
           Subset("<!ENTITY e \"" + std::string(1000, 'x') + "\">")),
       {100, 50}},
      {"30 MB of attribute text",
       Svg(kSized + " a=\"" + Repeat("&e;", 1000) + "\" b=\"" +
               Repeat("&e;", 1000) + "\" c=\"" + Repeat("&e;", 1000) + "\"",
           "", Subset("<!ENTITY e \"" + std::string(10000, 'x') + "\">")),
       {100, 50}},
      {"billion laughs in an attribute",
       Svg(kSized + " id=\"&l9;\"", "", Laughs(9, 10)),
       {100, 50}},
      {"a parameter entity of 100 kB read 100 times",
       Svg(kSized, "",
           Subset("<!ENTITY % p \"<!--" + std::string(100000, 'x') + "-->\">" +
                  Repeat("%p;", 100))),
       {100, 50}},
      {"an entity of prefixed elements used 3,000 times",
       Svg(kSized + " xmlns:a=\"u\"", Repeat("&e;", 3000),
           Subset("<!ENTITY e \"" + Repeat("<a:g/>", 1000) + "\">")),
       {100, 50}},
      {"used where its prefix has another namespace",
       Svg(kSized, "<g xmlns:a=\"u\">&e;</g><g xmlns:a=\"v\">&e;</g>",
           Subset("<!ENTITY e \"<a:g/>\">")),
       {100, 50}},
      {"used where its prefix has none",
       Svg(kSized, "<g xmlns:a=\"u\">&e;</g>&e;",
           Subset("<!ENTITY e \"<a:g/>\">")),
       {}},
      {"used where two prefixes have one namespace",
       Svg(kSized,
           "<g xmlns:a=\"u\" xmlns:b=\"v\">&e;</g>"
           "<g xmlns:a=\"u\" xmlns:b=\"u\">&e;</g>",
           Subset("<!ENTITY e \"<g a:x='1' b:x='2'/>\">")),
       {}},
      {"an entity of elements opened and closed by two",
       Svg(kSized, Repeat("&o;&c;", 100000),
           Subset("<!ENTITY o \"<g>\"><!ENTITY c \"</g>\">")),
       {100, 50}},
  });
}

// An internal entity "s" of 61,440 bytes from four short declarations.
std::string LongEntity() {
  // The 15 letters grow 16 times at each step: 240 in b, 3,840 in c and 61,440 in s. Parameter
  // references in a literal are replaced at the declaration, so s holds plain letters and a
  // reference to it has nothing further to expand.
  return "<!ENTITY % a \"" + std::string(15, 'x') + "\"><!ENTITY % b \"" +
         Repeat("%a;", 16) + "\"><!ENTITY % c \"" + Repeat("%b;", 16) +
         "\"><!ENTITY s \"" + Repeat("%c;", 16) + "\">";
}

// Documents of 1 MiB or less whose expanded values could be held once per
// element, per repetition or per declaration: the reader holds at most 16
// MiB of heap for any of them, and gives Chromium's size.
TEST(SvgSize, HeldWithinItsMemoryBound) {
  // The default gives each nested g a namespace of 61,440 bytes, in force until its end tag. At
  // 4,999 levels, one copy for each open element would take 307 MB, while the elements themselves
  // are 35 kB of text.
  auto nested = [](int depth, const std::string& attribute) {
    return Svg(
        kSized, Repeat("<g>", depth) + Repeat("</g>", depth),
        Subset(LongEntity() + "<!ATTLIST g " + attribute + " CDATA \"&s;\">"));
  };
  // The declarations are for elements that do not occur, so their values are not needed for the
  // result. Kept once for each of 30,000 declarations, the value would take 1.8 GB.
  auto undeclared = [](int elements) {
    std::string subset = LongEntity();
    for (int i = 0; i < elements; ++i)
      subset += "<!ATTLIST e" + std::to_string(i) + " width CDATA \"&s;\">";
    return Svg(kSized, "", Subset(subset));
  };
  // The documents are built before a measurement starts, so their own text is part of the level
  // measured from. A width written 1,000 times is a repeated attribute, hence 0 by 0, but its
  // values would come to 61 MB if they were all kept until the repetition was found.
  const std::vector<Case> cases = {
      {"a prefix's default on elements nested 1,000 deep",
       nested(1000, "xmlns:a"),
       {100, 50}},
      {"4,999 deep", nested(4999, "xmlns:a"), {100, 50}},
      {"a default namespace's", nested(4999, "xmlns"), {100, 50}},
      {"a size of 61,440 bytes written 1,000 times on the root",
       Svg(Repeat("width=\"&s;\" ", 1000), "", Subset(LongEntity())),
       {}},
      {"60,000 times",
       Svg(Repeat("width=\"&s;\" ", 60000), "", Subset(LongEntity())),
       {}},
      {"defaults for 1,000 elements that never occur",
       undeclared(1000),
       {100, 50}},
      {"for 30,000", undeclared(30000), {100, 50}},
  };
  for (const Case& c : cases) {
    // A longer document would be read in part, and the case could then miss what it was written
    // for. The 30,000 declarations come close, at about 1,039,000 bytes of 1,048,576.
    ASSERT_LE(c.text.size(), std::size_t{1} << 20) << c.what;
    // The peak is set down to the present level first and the base is read after it, with nothing
    // allocated in between. The difference is then the growth during the call, and it cannot go
    // below zero.
    most_held = held_bytes.load();
    const std::size_t before = held_bytes;
    EXPECT_EQ(SvgSize(c.text), c.size) << c.what;
    // Memory that was taken and given back during the read is in the peak, so a copy held for a
    // moment counts as much as one kept to the end.
    EXPECT_LE(most_held - before, std::size_t{16} << 20) << c.what;
  }
}

// A width of 1e9 is held at 33554428, and with a viewBox 1e7 by 1 the height is 33554428 / 1e7 =
// 3.36, so 3; from the width as written it would be 100. With a viewBox 3e38 wide the height is
// next to 0 and the size becomes 0 by 0.
TEST(SvgSize, MoreOfWhatChromiumShows) {
  // The start tag is left open, so a UTF-16 case can go on with an attribute, with content or with
  // the end of the tag, and put a lone surrogate there.
  std::string u16_root = "<svg " + kNs + " " + kSized;
  // A surrogate is made as a string with its length given, since its first byte is 0 and would end
  // a plain literal; the low byte comes first, as in the text around it. After the root, bytes
  // that are no UTF-8 pass by themselves but not in a comment. A viewBox side of 3.5e38 is beyond
  // the largest float, about 3.4e38, and gives no viewBox.
  ExpectSizes({
      {"a parameter entity that declares the width",
       Svg("width=\"&w;\" height=\"50\"", "",
           Subset("<!ENTITY % p \"<!ENTITY w '123'>\"> %p;")),
       {123, 50}},
      {"an undeclared parameter entity", Svg(kSized, "", Subset("%p;")), {}},
      {"billion laughs in content",
       Svg(kSized, "<desc>&l9;</desc>", Laughs(9, 10)),
       {}},
      {"a viewBox of 50 digits",
       Svg("width=\"78\" viewBox=\"0 0 " + std::string(50, '1') + " " +
           std::string(50, '2') + "\""),
       {78, 150}},
      {"a viewBox beyond single precision",
       Svg("width=\"78\" viewBox=\"0 0 1e38 3.5e38\""),
       {78, 150}},
      {"one within it",
       Svg("width=\"78\" viewBox=\"0 0 1e30 2e30\""),
       {78, 156}},
      // A side beyond the layout's range is held at its end before the
      // other is made from it.
      {"a width held, then the height from it",
       Svg("width=\"1e9\" viewBox=\"0 0 1e7 1\""),
       {33554428, 3}},
      {"a height held, then the width",
       Svg("height=\"1e9\" viewBox=\"0 0 1 1e7\""),
       {3, 33554428}},
      {"a width beyond single precision held",
       Svg("width=\"1e39\" viewBox=\"0 0 1 1\""),
       {33554428, 33554428}},
      {"so the height made from it may be none",
       Svg("width=\"1e39\" viewBox=\"0 0 3e38 1\""),
       {}},
      {"two UTF-8 byte-order marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF" + Svg(kSized),
       {100, 50}},
      {"three", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" + Svg(kSized), {}},
      {"U+FEFF after a UTF-16 mark",
       "\xFF\xFE\xFF\xFE" + Utf16(Svg(kSized)).substr(2),
       {100, 50}},
      {"and another",
       "\xFF\xFE\xFF\xFE\xFF\xFE" + Utf16(Svg(kSized)).substr(2),
       {}},
      {"a lone UTF-16 surrogate in an attribute",
       Utf16(u16_root + " id=\"") + std::string("\x00\xD8", 2) +
           Utf16("\"/>").substr(2),
       {100, 50}},
      {"a lone low one",
       Utf16(u16_root + " id=\"") + std::string("\x00\xDC", 2) +
           Utf16("\"/>").substr(2),
       {100, 50}},
      {"one in a comment",
       Utf16(u16_root + "><!--") + std::string("\x00\xD8", 2) +
           Utf16("--></svg>").substr(2),
       {100, 50}},
      {"one in text",
       Utf16(u16_root + "><desc>") + std::string("\x00\xD8", 2) +
           Utf16("</desc></svg>").substr(2),
       {100, 50}},
      {"one in a name",
       Utf16(u16_root + "><g") + std::string("\x00\xD8", 2) +
           Utf16("/></svg>").substr(2),
       {100, 50}},
      {"one before the root",
       Utf16("") + std::string("\x00\xD8", 2) + Utf16(Svg(kSized)).substr(2),
       {}},
      {"a high one cut by the end",
       Utf16(Svg(kSized)) + std::string("\x00\xD8", 2),
       {100, 50}},
      {"an odd byte at the end", Utf16(Svg(kSized)) + " ", {100, 50}},
      {"a UTF-8 character cut at the end", Svg(kSized) + "\xE3\x81", {100, 50}},
      {"in an open comment there", Svg(kSized) + "<!--\xE3\x81", {}},
      {"a byte that is no UTF-8 after the root",
       Svg(kSized) + "\xFF",
       {100, 50}},
      {"after a comment there", Svg(kSized) + "<!-- -->\x80", {100, 50}},
      {"in a comment there", Svg(kSized) + "<!--\xFF-->", {}},
      {"in an attribute", Svg(kSized + " id=\"\xFF\""), {}},
  });
}

TEST(SvgSize, ReadAsFarAsTheBudget) {
  // A document longer than 1 MiB is judged by what was read of it.
  std::string filler(2 << 20, 'x');
  // The g that is not closed comes after 2 MiB of text, beyond what is read, so it does not count.
  // The root stands at the front, where its size can be found.
  std::string late_error = Svg(kSized, "<desc>" + filler + "</desc><g>");
  MemoryFile file(late_error);
  EXPECT_EQ(ReadPictureSize(file, PictureName::kSvg), (ImageSize{100, 50}));
  EXPECT_LE(file.requested(), 1024u * 1024u);
  // If the whole budget of 1 MiB is used, 256 reads mean at least 4,096 bytes a read on average,
  // so fetching the text in much smaller pieces would fail here.
  EXPECT_LE(file.reads(), 256);
  // A root beyond it is not found.
  EXPECT_EQ(SvgSize("<!--" + filler + "-->" + Svg(kSized)), ImageSize{});
  // A fault within what is read counts (Chromium 156 shows none of these).
  for (const std::string& fault :
       {std::string("<desc>a & b</desc>"), std::string("<!-- a -- b -->"),
        std::string("<desc>&#0;</desc>"), std::string("<g\xC3\x97/>")}) {
    // The fault comes before the filler and so within the first 1 MiB. The long text behind it
    // must not turn the result into the 100 by 50 that the root gives.
    EXPECT_EQ(SvgSize(Svg(kSized, fault + "<desc>" + filler + "</desc>")),
              ImageSize{})
        << fault;
  }
}

// The ending decides, in upper or lower case and after either separator. The dot is part of it, so
// a file named just svg is not one, and .svgz is another ending.
TEST(SvgSize, OnlyANameEndingInSvgIsReadAsSvg) {
  EXPECT_EQ(PictureNameOf("Pics/logo.svg"), PictureName::kSvg);
  EXPECT_EQ(PictureNameOf("D:\\Pics\\LOGO.SVG"), PictureName::kSvg);
  EXPECT_EQ(PictureNameOf("logo.svgz"), PictureName::kAny);
  EXPECT_EQ(PictureNameOf("logo.svg.png"), PictureName::kAny);
  EXPECT_EQ(PictureNameOf("svg"), PictureName::kAny);
  // The text is a correct SVG document. Read without a name it gives 0 by 0, because the content
  // alone does not make the reader take it for SVG.
  MemoryFile svg_named_png(Svg(kSized));
  EXPECT_EQ(ReadPictureSize(svg_named_png), ImageSize{});
}

}  // namespace
}  // namespace tagclip::imaging
