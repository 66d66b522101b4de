// SVG sizes: each case with the size Chromium gives an SVG document in an
// image (naturalWidth and naturalHeight), 0 and 0 where it shows nothing or
// nothing with an area (portable).
#include <gtest/gtest.h>

#include <string>

#include "imaging/memory_file.h"
#include "imaging/picture_size.h"

namespace tagclip::imaging {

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
// The sized root with `depth` elements nested in it around `inside`.
std::string Nested(int depth, const std::string& inside) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<g>";
  s += inside;
  for (int i = 0; i < depth; ++i) s += "</g>";
  return Svg(kSized, s);
}

struct Case {
  const char* what;
  std::string text;
  ImageSize size;
};

void ExpectSizes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(SvgSize(c.text), c.size) << c.what << "\n" << c.text;
  }
}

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

TEST(SvgSize, MissingSidesFromTheViewBoxOr300By150) {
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
  });
}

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
  for (char c : text) le += std::string{c, '\0'}, be += std::string{'\0', c};
  EXPECT_EQ(SvgSize(le), (ImageSize{100, 50}));
  EXPECT_EQ(SvgSize(be), (ImageSize{100, 50}));
  EXPECT_EQ(SvgSize(le.substr(2)), ImageSize{});  // without it
}

TEST(SvgSize, NothingWhereBrowsersShowNothing) {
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
      // Lengths that depend on the fonts at hand, or computed: not measured.
      {"ex", Svg("width=\"10ex\" height=\"5ex\""), {}},
      {"ch", Svg("width=\"10ch\" height=\"50\""), {}},
      {"calc()", Svg("width=\"calc(10px + 5px)\" height=\"50\""), {}},
  });
}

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

TEST(SvgSize, ReadAsFarAsTheBudget) {
  // A document longer than 1 MiB is judged by what was read of it.
  std::string filler(2 << 20, 'x');
  std::string late_error = Svg(kSized, "<desc>" + filler + "</desc><g>");
  MemoryFile file(late_error);
  EXPECT_EQ(ReadPictureSize(file, PictureName::kSvg), (ImageSize{100, 50}));
  EXPECT_LE(file.requested(), 1024u * 1024u);
  EXPECT_LE(file.reads(), 256);
  // A root beyond it is not found.
  EXPECT_EQ(SvgSize("<!--" + filler + "-->" + Svg(kSized)), ImageSize{});
}

TEST(SvgSize, OnlyANameEndingInSvgIsReadAsSvg) {
  EXPECT_EQ(PictureNameOf("Pics/logo.svg"), PictureName::kSvg);
  EXPECT_EQ(PictureNameOf("D:\\Pics\\LOGO.SVG"), PictureName::kSvg);
  EXPECT_EQ(PictureNameOf("logo.svgz"), PictureName::kAny);
  EXPECT_EQ(PictureNameOf("logo.svg.png"), PictureName::kAny);
  EXPECT_EQ(PictureNameOf("svg"), PictureName::kAny);
  MemoryFile svg_named_png(Svg(kSized));
  EXPECT_EQ(ReadPictureSize(svg_named_png), ImageSize{});
}

}  // namespace
}  // namespace tagclip::imaging
