// SVG: the size of an SVG document as browsers show it in an image, from its
// root element's width, height and viewBox (portable).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "imaging/formats.h"
#include "imaging/xml_document.h"
#include "imaging/xml_text.h"

namespace tagclip::imaging {
namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

// ---------------------------------------------------------------------------
// Lengths, in CSS pixels as browsers compute them (in single precision).

struct Length {
  enum Kind {
    kAuto,     // missing, a percentage, or not a length: the default applies
    kPixels,   // an absolute length, or one in the default font's size
    kUnknown,  // one in units of the font's glyphs, or computed
  } kind = kAuto;
  float pixels = 0;
};

// A number as CSS writes it: a sign, digits with a fraction (a digit after
// the point), an exponent. Advances `at` past it.
std::optional<double> Number(std::string_view s, std::size_t& at) {
  std::size_t i = at;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  auto is_digit = [&](std::size_t k) {
    return k < s.size() && s[k] >= '0' && s[k] <= '9';
  };
  while (is_digit(i)) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    if (!is_digit(i + 1)) return std::nullopt;
    ++i;
    while (is_digit(i)) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (is_digit(k)) {
      i = k;
      while (is_digit(i)) ++i;
    }
  }
  // Converted without the locale; beyond the range of a double, the
  // largest or 0.
  std::size_t from = at + (s[at] == '+' ? 1 : 0);
  double value = 0;
  auto [end, error] = std::from_chars(s.data() + from, s.data() + i, value);
  if (error == std::errc::result_out_of_range) {
    std::string_view exponent = s.substr(from, i - from);
    bool tiny = exponent.find("e-") != std::string_view::npos ||
                exponent.find("E-") != std::string_view::npos;
    value = tiny ? 0 : (s[from] == '-' ? -1e300 : 1e300);
  } else if (error != std::errc() || end != s.data() + i) {
    return std::nullopt;
  }
  at = i;
  return value;
}

bool EqualsLower(std::string_view s, std::string_view lower) {
  return s.size() == lower.size() &&
         std::equal(s.begin(), s.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == b;
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsXmlSpace(s.front()) || s.front() == '\f'))
    s.remove_prefix(1);
  while (!s.empty() && (IsXmlSpace(s.back()) || s.back() == '\f'))
    s.remove_suffix(1);
  return s;
}

Length ParseLength(const std::string* attribute) {
  if (!attribute) return {};
  std::string_view s = Trim(*attribute);
  if (EqualsLower(s.substr(0, std::min<std::size_t>(s.size(), 5)), "calc("))
    return {Length::kUnknown};
  std::size_t at = 0;
  std::optional<double> number = Number(s, at);
  if (!number) return {};
  std::string_view unit = s.substr(at);
  // Pixels per unit; the default font is 16 pixels.
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1},     {"px", 1},         {"pt", 96.0 / 72}, {"pc", 16},
      {"in", 96},  {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"q", 96 / 101.6},
      {"em", 16},  {"rem", 16},       {"vw", 0},         {"vh", 0},
      {"vmin", 0}, {"vmax", 0}};
  // Units of the font's glyphs depend on the fonts at hand.
  static constexpr std::string_view kGlyphUnits[] = {"ex",  "ch", "ic",
                                                     "cap", "lh", "rlh"};
  for (const auto& [name, scale] : kUnits) {
    if (EqualsLower(unit, name)) {
      // Kept in single precision, as browsers keep it; a negative length
      // gives none.
      double px = std::max(0.0, *number * scale);
      return {Length::kPixels, static_cast<float>(px)};
    }
  }
  for (std::string_view name : kGlyphUnits)
    if (EqualsLower(unit, name)) return {Length::kUnknown};
  return {};  // a percentage, or no length at all
}

// The viewBox's width over its height, when it gives both sides.
std::optional<float> AspectRatio(const std::string* view_box) {
  if (!view_box) return std::nullopt;
  std::string_view s = Trim(*view_box);
  double v[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      std::size_t before = at;
      while (at < s.size() && IsXmlSpace(s[at])) ++at;
      if (at < s.size() && s[at] == ',') ++at;
      while (at < s.size() && IsXmlSpace(s[at])) ++at;
      if (at == before && at < s.size() && s[at] != '-' && s[at] != '+' &&
          s[at] != '.')
        return std::nullopt;
    }
    // A number beyond the range of single precision spoils the viewBox.
    std::optional<double> n = Number(s, at);
    if (!n || !std::isfinite(static_cast<float>(*n))) return std::nullopt;
    v[i] = *n;
  }
  // A side of 2^-20 or less, eight times single precision's epsilon, is
  // none: Chromium takes such a viewBox for empty.
  constexpr float kTrivial = 1.0f / (1 << 20);
  if (at != s.size() || !(static_cast<float>(v[2]) > kTrivial) ||
      !(static_cast<float>(v[3]) > kTrivial))
    return std::nullopt;
  return static_cast<float>(v[2]) / static_cast<float>(v[3]);
}

// The end of browsers' layout range: sizes beyond it are held there, before
// a side is made from the other by the viewBox's shape.
constexpr float kLargest = 33554428.0f;

// The natural size, as browsers round it.
std::uint64_t Pixels(float v) {
  if (!(v > 0)) return 0;
  return static_cast<std::uint64_t>(
      std::floor(static_cast<double>(std::min(v, kLargest)) + 0.5));
}

}  // namespace

std::optional<StoredSize> Svg(ByteReader& r) {
  std::optional<XmlRoot> root = ReadXmlRoot(r);
  if (!root || root->local_name != "svg" ||
      root->namespace_uri != kSvgNamespace)
    return std::nullopt;
  Length width = ParseLength(root->Attribute("width"));
  Length height = ParseLength(root->Attribute("height"));
  if (width.kind == Length::kUnknown || height.kind == Length::kUnknown)
    return std::nullopt;
  std::optional<float> ratio = AspectRatio(root->Attribute("viewBox"));
  // Without a size, a picture of 300 by 150, or the largest of the viewBox's
  // shape within it.
  float w, h;
  bool has_w = width.kind == Length::kPixels;
  bool has_h = height.kind == Length::kPixels;
  if (has_w && has_h) {
    w = width.pixels;
    h = height.pixels;
  } else if (has_w) {
    w = std::min(width.pixels, kLargest);
    h = ratio ? w / *ratio : 150;
  } else if (has_h) {
    h = std::min(height.pixels, kLargest);
    w = ratio ? h * *ratio : 300;
  } else if (ratio && *ratio > 2) {
    w = 300;
    h = 300 / *ratio;
  } else if (ratio) {
    h = 150;
    w = 150 * *ratio;
  } else {
    w = 300;
    h = 150;
  }
  return StoredSize{Pixels(w), Pixels(h), false};
}

}  // namespace tagclip::imaging
