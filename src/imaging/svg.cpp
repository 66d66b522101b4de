// SVG: the size of an SVG document as browsers show it in an image, from its
// root element's width, height and viewBox (portable).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    kUnknown,  // one in units of the font's glyphs, or computed by a
               // function not read here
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

// The blanks of CSS: those of XML and the form feed.
bool IsCssSpace(char c) { return IsXmlSpace(c) || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsCssSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsCssSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The end of the range in which browsers keep a length they read: beyond it
// a written length is held there.
constexpr float kLargest = 33554428.0f;
// The end of their layout range, where computed lengths and sizes made from
// the viewBox's shape are held.
constexpr float kLayoutLargest = 33554432.0f;

// The pixels per `unit`, or none for a unit no length has. `glyphs` tells a
// unit of the font's glyphs, which depend on the fonts at hand; the default
// font is 16 pixels, the viewport of a picture has no size.
std::optional<double> PixelsPerUnit(std::string_view unit, bool& glyphs,
                                    bool in_math) {
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"px", 1},         {"pt", 96.0 / 72}, {"pc", 16},        {"in", 96},
      {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"q", 96 / 101.6}, {"em", 16},
      {"rem", 16},       {"vw", 0},         {"vh", 0},         {"vmin", 0},
      {"vmax", 0}};
  // Read as no length outside a math function, as 0 inside one.
  static constexpr std::string_view kMoreViewportUnits[] = {
      "svw", "svh", "lvw", "lvh", "dvw", "dvh",   "vi",
      "vb",  "cqw", "cqh", "cqi", "cqb", "cqmin", "cqmax"};
  static constexpr std::string_view kGlyphUnits[] = {"ex",  "ch", "ic",
                                                     "cap", "lh", "rlh"};
  glyphs = false;
  for (const auto& [name, scale] : kUnits)
    if (EqualsLower(unit, name)) return scale;
  for (std::string_view name : kGlyphUnits) {
    if (EqualsLower(unit, name)) {
      glyphs = true;
      return 0;
    }
  }
  if (in_math)
    for (std::string_view name : kMoreViewportUnits)
      if (EqualsLower(unit, name)) return 0;
  return std::nullopt;
}

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The math functions of CSS over lengths and numbers (calc(), min(), max(),
// clamp(), abs(), sign(), round(), mod(), rem(), hypot(), sqrt(), pow(),
// exp(), log()) as Chromium resolves them in a root's width and height. A
// percentage stands for its share of `basis`: Chromium resolves them against
// nothing first, then against what that gave (so "calc(50% + 10px)" is 15), for
// a picture not yet laid out; once it is, against the box it is shown in.
class CssMath {
 public:
  // kAny: the value of a function not read here, of any type.
  enum Type { kNumber, kLength, kPercent, kMixed, kAny };
  struct Value {
    double v;
    Type type;
  };

  CssMath(std::string_view text, double basis) : s_(text), basis_(basis) {}

  // The value of the function that is the whole text; none when it is no
  // such function of lengths or numbers.
  std::optional<Value> Read() {
    std::optional<Value> v = Function();
    if (!v || at_ != s_.size()) return std::nullopt;
    return v;
  }
  bool used_glyphs() const { return glyphs_; }
  bool used_percent() const { return percent_; }
  // A function Chromium resolves that is not read here (sin(), var() and
  // the like).
  bool used_other_function() const { return other_function_; }

 private:
  bool SkipSpace() {
    const std::size_t from = at_;
    while (at_ < s_.size() && IsCssSpace(s_[at_])) ++at_;
    return at_ > from;
  }
  std::string_view Ident() {
    const std::size_t from = at_;
    while (at_ < s_.size() && IsIdentChar(s_[at_])) ++at_;
    return s_.substr(from, at_ - from);
  }
  bool Next(char c) {
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  // A function's end; the end of the text closes what is open.
  bool Close() {
    SkipSpace();
    return at_ == s_.size() || Next(')');
  }

  // Of two operands of a sum, or arguments of min(), max() and clamp().
  static std::optional<Type> Sum(Type a, Type b) {
    if (a == b || b == kAny) return a;
    if (a == kAny) return b;
    if (a == kNumber || b == kNumber) return std::nullopt;
    return kMixed;
  }

  // Of a product: one factor at least is a number.
  static std::optional<Type> Product(Type a, Type b) {
    if (a == kNumber || a == kAny) return b;
    if (b == kNumber || b == kAny) return a;
    return std::nullopt;
  }
  // Of a quotient: over a number, or a length over a length (a number).
  static std::optional<Type> Quotient(Type a, Type b) {
    if (b == kNumber || b == kAny) return a;
    if ((a == kLength || a == kAny) && b == kLength) return kNumber;
    return std::nullopt;
  }

  // Functions and parentheses open at once: Chromium reads no more.
  static constexpr int kMaxDepth = 100;
  struct Nesting {
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    int& depth_;
  };

  // At a function's name.
  std::optional<Value> Function() {
    const std::string_view name = Ident();
    if (!Next('(')) return std::nullopt;
    Nesting nesting(depth_);
    if (depth_ > kMaxDepth) return std::nullopt;
    if (EqualsLower(name, "clamp")) return Clamp();
    // Functions Chromium resolves that are not read here: of angles, of
    // the document's tree or of its properties.
    static constexpr std::string_view kOthers[] = {
        "sin",   "cos", "tan", "asin",     "acos",          "atan",
        "atan2", "var", "env", "progress", "sibling-index", "sibling-count"};
    if (std::any_of(std::begin(kOthers), std::end(kOthers),
                    [&](std::string_view o) { return EqualsLower(name, o); })) {
      // Passed over to its end, to tell whether the whole is a function.
      other_function_ = true;
      for (int open = 1; open > 0 && at_ < s_.size(); ++at_)
        open += s_[at_] == '(' ? 1 : s_[at_] == ')' ? -1 : 0;
      return Value{0, kAny};
    }
    std::string_view strategy = "nearest";
    if (EqualsLower(name, "round")) {
      SkipSpace();
      const std::size_t from = at_;
      const std::string_view word = Ident();
      if (EqualsLower(word, "nearest") || EqualsLower(word, "up") ||
          EqualsLower(word, "down") || EqualsLower(word, "to-zero")) {
        strategy = word;
        SkipSpace();
        if (!Next(',')) return std::nullopt;
      } else {
        at_ = from;
      }
    }
    std::vector<Value> args;
    do {
      std::optional<Value> v = Expression();
      if (!v) return std::nullopt;
      args.push_back(*v);
      SkipSpace();
    } while (Next(','));
    if (!Close()) return std::nullopt;
    return Apply(name, strategy, args);
  }

  // The function `name` of `args`, when they are of types it takes.
  static std::optional<Value> Apply(std::string_view name,
                                    std::string_view strategy,
                                    std::vector<Value>& args) {
    auto is = [&](std::string_view n) { return EqualsLower(name, n); };
    const std::size_t n = args.size();
    // The type the arguments share, as in a sum.
    std::optional<Type> type = args[0].type;
    for (std::size_t i = 1; type && i < n; ++i) type = Sum(*type, args[i].type);
    if (!type) return std::nullopt;
    const bool numbers = *type == kNumber || *type == kAny;
    const double a = args[0].v, b = n > 1 ? args[1].v : 1;
    if (is("calc") && n == 1) return args[0];
    if ((is("min") || is("max")) && n >= 1) {
      double v = a;
      for (const Value& arg : args)
        v = is("min") ? std::min(v, arg.v) : std::max(v, arg.v);
      return Value{v, *type};
    }
    if (is("abs") && n == 1) return Value{std::fabs(a), *type};
    if (is("sign") && n == 1)
      return Value{a > 0 ? 1.0 : a < 0 ? -1.0 : a, kNumber};
    if (is("hypot") && n >= 1) {
      double sum = 0;
      for (const Value& arg : args) sum += arg.v * arg.v;
      return Value{std::sqrt(sum), *type};
    }
    // A step of 0, or a modulus of 0, gives NaN.
    if ((is("mod") || is("rem")) && n == 2) {
      if (b == 0) return Value{NAN, *type};
      const double r = std::fmod(a, b);
      return Value{is("mod") && r != 0 && (r < 0) != (b < 0) ? r + b : r,
                   *type};
    }
    if (is("round") && (n == 2 || (n == 1 && numbers))) {
      if (b == 0) return Value{NAN, *type};
      const double q = a / b;
      const double r = EqualsLower(strategy, "up")        ? std::ceil(q)
                       : EqualsLower(strategy, "down")    ? std::floor(q)
                       : EqualsLower(strategy, "to-zero") ? std::trunc(q)
                                                          : std::floor(q + 0.5);
      return Value{r * b, *type};
    }
    if (!numbers) return std::nullopt;
    if (is("sqrt") && n == 1) return Value{std::sqrt(a), kNumber};
    if (is("exp") && n == 1) return Value{std::exp(a), kNumber};
    if (is("pow") && n == 2) return Value{std::pow(a, b), kNumber};
    if (is("log") && (n == 1 || n == 2))
      return Value{n == 1 ? std::log(a) : std::log(a) / std::log(b), kNumber};
    return std::nullopt;
  }

  // clamp(low, value, high), after its '('; "none" for either bound.
  std::optional<Value> Clamp() {
    std::optional<Value> bounds[2], value;
    bool none[2] = {false, false};
    auto bound = [&](int i) {
      SkipSpace();
      const std::size_t from = at_;
      if (EqualsLower(Ident(), "none")) {
        none[i] = true;
        return true;
      }
      at_ = from;
      bounds[i] = Expression();
      return bounds[i].has_value();
    };
    if (!bound(0) || (SkipSpace(), !Next(','))) return std::nullopt;
    value = Expression();
    if (!value || (SkipSpace(), !Next(',')) || !bound(1) || !Close())
      return std::nullopt;
    Value v = *value;
    if (!none[1]) {
      std::optional<Type> type = Sum(v.type, bounds[1]->type);
      if (!type) return std::nullopt;
      v = {std::min(v.v, bounds[1]->v), *type};
    }
    if (!none[0]) {
      std::optional<Type> type = Sum(v.type, bounds[0]->type);
      if (!type) return std::nullopt;
      v = {std::max(v.v, bounds[0]->v), *type};
    }
    return v;
  }

  // A sum of products; "+" and "-" stand between blanks.
  std::optional<Value> Expression() {
    SkipSpace();
    std::optional<Value> v = Product();
    while (v) {
      const std::size_t from = at_;
      if (!SkipSpace() || at_ + 1 >= s_.size() ||
          (s_[at_] != '+' && s_[at_] != '-') || !IsCssSpace(s_[at_ + 1])) {
        at_ = from;
        break;
      }
      const bool minus = s_[at_++] == '-';
      SkipSpace();
      std::optional<Value> next = Product();
      std::optional<Type> type = next ? Sum(v->type, next->type) : std::nullopt;
      if (!type) return std::nullopt;
      v = Value{minus ? v->v - next->v : v->v + next->v, *type};
    }
    return v;
  }

  // Operands joined by "*" and "/", with or without blanks.
  std::optional<Value> Product() {
    std::optional<Value> v = Operand();
    while (v) {
      const std::size_t from = at_;
      SkipSpace();
      if (at_ >= s_.size() || (s_[at_] != '*' && s_[at_] != '/')) {
        at_ = from;
        break;
      }
      const bool divide = s_[at_++] == '/';
      SkipSpace();
      std::optional<Value> next = Operand();
      if (!next) return std::nullopt;
      std::optional<Type> type =
          divide ? Quotient(v->type, next->type) : Product(v->type, next->type);
      if (!type) return std::nullopt;
      v = Value{divide ? v->v / next->v : v->v * next->v, *type};
    }
    return v;
  }

  // A number, a length, a percentage, a constant, a function or a sum in
  // parentheses.
  std::optional<Value> Operand() {
    if (at_ >= s_.size()) return std::nullopt;
    if (Next('(')) {
      Nesting nesting(depth_);
      if (depth_ > kMaxDepth) return std::nullopt;
      std::optional<Value> v = Expression();
      return v && Close() ? v : std::nullopt;
    }
    const char c = s_[at_];
    const bool ident_start =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c == '-' && at_ + 1 < s_.size() &&
         ((s_[at_ + 1] | 0x20) >= 'a' && (s_[at_ + 1] | 0x20) <= 'z'));
    if (ident_start) {
      const std::size_t from = at_;
      const std::string_view name = Ident();
      if (at_ < s_.size() && s_[at_] == '(') {
        at_ = from;
        return Function();
      }
      static constexpr std::pair<std::string_view, double> kConstants[] = {
          {"e", 2.718281828459045},
          {"pi", 3.141592653589793},
          {"infinity", HUGE_VAL},
          {"-infinity", -HUGE_VAL},
          {"nan", NAN}};
      for (const auto& [constant, value] : kConstants)
        if (EqualsLower(name, constant)) return Value{value, kNumber};
      return std::nullopt;
    }
    std::optional<double> number = Number(s_, at_);
    if (!number) return std::nullopt;
    if (Next('%')) {
      percent_ = true;
      return Value{*number / 100 * basis_, kPercent};
    }
    const std::string_view unit = Ident();
    if (unit.empty()) return Value{*number, kNumber};
    bool glyphs;
    std::optional<double> scale = PixelsPerUnit(unit, glyphs, true);
    if (!scale) return std::nullopt;
    glyphs_ = glyphs_ || glyphs;
    return Value{*number * *scale, kLength};
  }

  std::string_view s_;
  double basis_;
  std::size_t at_ = 0;
  int depth_ = 0;
  bool glyphs_ = false;
  bool percent_ = false;
  bool other_function_ = false;
};

// Whether `s` begins with a function.
bool IsFunction(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsIdentChar(s[i])) ++i;
  return i > 0 && i < s.size() && s[i] == '(';
}

// A length given by a math function: a negative one or none is 0; of the
// font's glyphs, unknown; a percentage alone, none.
Length MathLength(std::string_view text) {
  // Comments are no part of the expression.
  std::string s(text);
  for (std::size_t at; (at = s.find("/*")) != std::string::npos;) {
    const std::size_t end = s.find("*/", at + 2);
    s.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  CssMath first(s, 0);
  std::optional<CssMath::Value> v = first.Read();
  if (!v || v->type == CssMath::kPercent) return {};
  if (first.used_other_function()) return {Length::kUnknown};
  if (first.used_glyphs()) return {Length::kUnknown};
  double px = v->v;
  if (first.used_percent()) px = CssMath(s, std::max(0.0, px)).Read()->v;
  if (!(px > 0)) return {Length::kPixels, 0};
  // Beyond single precision, infinite; held at the end of the layout range
  // only once the other side is made from it.
  return {Length::kPixels, px > std::numeric_limits<float>::max()
                               ? std::numeric_limits<float>::infinity()
                               : static_cast<float>(px)};
}

Length ParseLength(const std::string* attribute) {
  if (!attribute) return {};
  std::string_view s = Trim(*attribute);
  if (IsFunction(s)) return MathLength(s);
  std::size_t at = 0;
  std::optional<double> number = Number(s, at);
  if (!number) return {};
  std::string_view unit = s.substr(at);
  bool glyphs;
  std::optional<double> scale =
      unit.empty() ? 1.0 : PixelsPerUnit(unit, glyphs, false);
  if (!scale) return {};  // a percentage, or no length at all
  if (!unit.empty() && glyphs) return {Length::kUnknown};
  // Kept in single precision, as browsers keep it, and held at the end of
  // their range; a negative length gives none.
  double px = std::clamp(*number * *scale, 0.0, double{kLargest});
  return {Length::kPixels, static_cast<float>(px)};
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

// The natural size, as browsers round it.
std::uint64_t Pixels(float v) {
  if (!(v > 0)) return 0;
  return static_cast<std::uint64_t>(
      std::floor(static_cast<double>(std::min(v, kLayoutLargest)) + 0.5));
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
    w = width.pixels;
    h = ratio ? w / *ratio : 150;
  } else if (has_h) {
    h = height.pixels;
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
