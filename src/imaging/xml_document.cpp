// The root element of an XML document, read from a picture file within the
// read budget, and a check that the document is well-formed XML with
// namespaces (portable).
#include "imaging/xml_document.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "imaging/formats.h"

namespace tagclip::imaging {
namespace {

// Elements open at once, the root among them.
constexpr std::size_t kMaxDepth = 5000;
// Bytes that entity references may add to the attribute values kept.
constexpr std::size_t kMaxExpanded = 1 << 20;

// The file's text as UTF-8, read up to the budget; nothing when it is not
// text in UTF-8, or UTF-16 with a byte-order mark.
struct Text {
  std::string utf8;
  bool cut = false;  // the file goes on beyond what was read
};

bool AppendUtf8(std::string& out, std::uint32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

// The length of the UTF-8 sequence at `at`, 0 when it is not valid; a
// sequence cut by the end of `s` gives 0 too.
std::size_t Utf8Length(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  if (n == 3 &&
      ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0)))
    return 0;
  if (n == 4 &&
      ((lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) >= 0x90)))
    return 0;
  return n;
}

std::optional<Text> ReadText(ByteReader& r) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(r.FileSize().value_or(0), ByteReader::kBudget)));
  unsigned char chunk[ByteReader::kWindow];
  for (std::size_t got; (got = r.ReadUpTo(raw.size(), chunk, sizeof chunk));)
    raw.append(reinterpret_cast<const char*>(chunk), got);
  Text text;
  text.cut = r.FileSize() ? *r.FileSize() > raw.size()
                          : raw.size() >= ByteReader::kBudget;
  auto starts = [&](std::string_view magic) { return raw.starts_with(magic); };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    Endian endian = raw[0] == '\xFF' ? kLittle : kBig;
    std::size_t end = raw.size() & ~std::size_t{1};
    for (std::size_t at = 2; at < end; at += 2) {
      std::uint32_t c =
          Get16(reinterpret_cast<unsigned char*>(&raw[at]), endian);
      if (c >= 0xD800 && c < 0xDC00) {  // a surrogate pair
        if (at + 4 > end) {             // cut by the end of what was read
          if (!text.cut) return std::nullopt;
          break;
        }
        std::uint32_t low =
            Get16(reinterpret_cast<unsigned char*>(&raw[at + 2]), endian);
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
      if (c == 0xFFFE || c == 0xFFFF || !AppendUtf8(text.utf8, c))
        return std::nullopt;
    }
    return text;
  }
  std::size_t start = starts("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t end = raw.size();
  for (std::size_t i = start; i < end;) {
    std::size_t n = Utf8Length(raw, i);
    if (n == 0) {
      // A character cut by the end of what was read ends the text there;
      // anything else is not UTF-8.
      bool cut_short = text.cut && end - i < 4 &&
                       static_cast<unsigned char>(raw[i]) >= 0xC2 &&
                       std::all_of(raw.begin() + i + 1, raw.end(), [](char c) {
                         return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                       });
      if (!cut_short) return std::nullopt;
      end = i;
      break;
    }
    // U+FFFE and U+FFFF are no characters of XML.
    if (n == 3 && raw[i] == '\xEF' && raw[i + 1] == '\xBF' &&
        (raw[i + 2] == '\xBE' || raw[i + 2] == '\xBF'))
      return std::nullopt;
    i += n;
  }
  raw.resize(end);
  raw.erase(0, start);
  text.utf8 = std::move(raw);
  return text;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsNameStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == ':' || u >= 0x80;
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A well-formedness check of a whole XML document, with namespaces, that
// keeps the root element's attributes. Iterative, so that deep nesting costs
// memory in proportion to the text, never stack.
class XmlScanner {
 public:
  XmlScanner(std::string_view text, bool cut) : s_(text), cut_(cut) {}

  // The root, when the document is well-formed as far as it was read.
  std::optional<XmlRoot> Scan() {
    bool ok = Document();
    if (!ok && !(ran_out_ && cut_)) return std::nullopt;
    if (!root_seen_) return std::nullopt;
    return root_;
  }

 private:
  struct Open {
    std::string_view name;
    std::size_t declared;  // prefix declarations in scope before it
  };

  bool AtEnd() const { return p_ >= s_.size(); }
  bool Starts(std::string_view t) const { return s_.substr(p_).starts_with(t); }
  bool Fail() { return false; }
  bool OutOfText() {
    ran_out_ = true;
    return false;
  }
  bool SkipSpace() {
    std::size_t from = p_;
    while (!AtEnd() && IsSpace(s_[p_])) ++p_;
    return p_ > from;
  }
  bool Name(std::string_view& out) {
    if (AtEnd()) return OutOfText();
    if (!IsNameStart(s_[p_])) return Fail();
    std::size_t from = p_;
    while (!AtEnd() && IsNameChar(s_[p_])) ++p_;
    if (AtEnd()) return OutOfText();
    out = s_.substr(from, p_ - from);
    return true;
  }
  // The text up to `end`, and past it.
  bool Until(std::string_view end, std::string_view& body) {
    std::size_t at = s_.find(end, p_);
    if (at == std::string_view::npos) return OutOfText();
    body = s_.substr(p_, at - p_);
    p_ = at + end.size();
    return true;
  }
  bool Expect(char c) {
    if (AtEnd()) return OutOfText();
    if (s_[p_] != c) return Fail();
    ++p_;
    return true;
  }

  bool Document() {
    // No character below a blank but tab and the line ends.
    for (char c : s_)
      if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c)) return Fail();
    if (Starts("<?xml") && p_ + 5 < s_.size() && IsSpace(s_[p_ + 5])) {
      if (!XmlDeclaration()) return false;
    }
    bool doctype_seen = false;
    for (;;) {
      SkipSpace();
      if (AtEnd()) return OutOfText();
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!Pi()) return false;
      } else if (Starts("<!DOCTYPE")) {
        if (doctype_seen || !Doctype()) return false;
        doctype_seen = true;
      } else if (Starts("<") && !Starts("<!")) {
        break;
      } else {
        return Fail();
      }
    }
    if (!Elements()) return false;
    // After the root: comments, processing instructions and blanks.
    for (;;) {
      SkipSpace();
      if (AtEnd()) return true;
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!Pi()) return false;
      } else {
        return Fail();
      }
    }
  }

  // The XML declaration: a version 1.x, then an encoding name and a
  // standalone yes or no, each optional, in this order.
  bool XmlDeclaration() {
    p_ += 5;
    std::string_view body;
    if (!Until("?>", body)) return false;
    static constexpr std::string_view kNames[] = {"version", "encoding",
                                                  "standalone"};
    std::size_t i = 0, next = 0;
    for (;;) {
      std::size_t before = i;
      while (i < body.size() && IsSpace(body[i])) ++i;
      if (i == body.size()) break;
      if (i == before) return Fail();
      std::size_t name_end = i;
      while (name_end < body.size() && IsNameChar(body[name_end])) ++name_end;
      std::string_view name = body.substr(i, name_end - i);
      while (next < 3 && kNames[next] != name) {
        if (next == 0) return Fail();  // the version first
        ++next;
      }
      if (next == 3) return Fail();
      i = name_end;
      while (i < body.size() && IsSpace(body[i])) ++i;
      if (i >= body.size() || body[i] != '=') return Fail();
      ++i;
      while (i < body.size() && IsSpace(body[i])) ++i;
      if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
        return Fail();
      char quote = body[i++];
      std::size_t close = body.find(quote, i);
      if (close == std::string_view::npos) return Fail();
      std::string_view value = body.substr(i, close - i);
      i = close + 1;
      auto all = [&](std::size_t from, auto test) {
        return std::all_of(value.begin() + from, value.end(), test);
      };
      auto digit = [](char c) { return c >= '0' && c <= '9'; };
      auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      };
      bool valid =
          next == 0
              ? value.size() >= 3 && value.starts_with("1.") && all(2, digit)
          : next == 1 ? !value.empty() && letter(value[0]) &&
                            all(1,
                                [&](char c) {
                                  return letter(c) || digit(c) || c == '.' ||
                                         c == '_' || c == '-';
                                })
                      : value == "yes" || value == "no";
      if (!valid) return Fail();
      ++next;
    }
    return next > 0 ? true : Fail();
  }

  bool Comment() {
    p_ += 4;
    std::string_view body;
    if (!Until("-->", body)) return false;
    // No double hyphen inside, none before the end.
    if (body.find("--") != std::string_view::npos || body.ends_with("-"))
      return Fail();
    return true;
  }

  bool Pi() {
    p_ += 2;
    std::string_view target;
    if (!Name(target)) return false;
    // The XML declaration only at the very start.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' &&
        (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
      return Fail();
    std::string_view body;
    return Until("?>", body);
  }

  // The document type: its name, an external id, an internal subset whose
  // general entities with a literal value are kept.
  bool Doctype() {
    p_ += 9;
    if (!SkipSpace()) return AtEnd() ? OutOfText() : Fail();
    std::string_view name;
    if (!Name(name)) return false;
    for (;;) {
      if (AtEnd()) return OutOfText();
      char c = s_[p_];
      if (c == '>') {
        ++p_;
        return true;
      }
      if (c == '"' || c == '\'') {
        ++p_;
        std::string_view literal;
        if (!Until(std::string_view(&s_[p_ - 1], 1), literal)) return false;
      } else if (c == '[') {
        ++p_;
        if (!InternalSubset()) return false;
      } else {
        ++p_;
      }
    }
  }

  bool InternalSubset() {
    for (;;) {
      SkipSpace();
      if (AtEnd()) return OutOfText();
      if (s_[p_] == ']') {
        ++p_;
        return true;
      }
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!Pi()) return false;
      } else if (Starts("<!ENTITY")) {
        if (!EntityDeclaration()) return false;
      } else if (Starts("<!")) {
        if (!Declaration()) return false;
      } else if (s_[p_] == '%') {  // a parameter entity reference
        std::string_view ref;
        if (!Until(";", ref)) return false;
      } else {
        return Fail();
      }
    }
  }

  // Any other markup declaration, up to its end outside quotes.
  bool Declaration() {
    p_ += 2;
    for (;;) {
      if (AtEnd()) return OutOfText();
      char c = s_[p_++];
      if (c == '>') return true;
      if (c == '"' || c == '\'') {
        std::string_view literal;
        if (!Until(std::string_view(&s_[p_ - 1], 1), literal)) return false;
      }
    }
  }

  bool EntityDeclaration() {
    std::size_t start = p_;
    p_ += 8;
    SkipSpace();
    bool parameter = !AtEnd() && s_[p_] == '%';
    if (parameter) {
      ++p_;
      SkipSpace();
    }
    std::string_view name;
    if (!Name(name)) return false;
    SkipSpace();
    if (AtEnd()) return OutOfText();
    std::optional<std::string_view> value;
    if (s_[p_] == '"' || s_[p_] == '\'') {
      ++p_;
      std::string_view literal;
      if (!Until(std::string_view(&s_[p_ - 1], 1), literal)) return false;
      value = literal;
    }
    // External entities are declared all the same, without a text; the
    // first declaration of a name counts.
    if (!parameter) entities_.emplace(name, value.value_or(std::string_view()));
    p_ = start + 2;
    return Declaration();
  }

  // A reference after '&': appends its text to `out` (when given).
  bool Reference(std::string* out) {
    ++p_;
    std::string_view body;
    std::size_t semicolon = s_.find(';', p_);
    if (semicolon == std::string_view::npos) return OutOfText();
    body = s_.substr(p_, semicolon - p_);
    p_ = semicolon + 1;
    if (body.starts_with("#")) {
      std::uint32_t c = 0;
      bool hex = body.starts_with("#x");
      std::string_view digits = body.substr(hex ? 2 : 1);
      if (digits.empty() || digits.size() > 8) return Fail();
      for (char d : digits) {
        int v = d >= '0' && d <= '9' ? d - '0'
                : hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f'
                    ? (d | 0x20) - 'a' + 10
                    : -1;
        if (v < 0) return Fail();
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      }
      if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE ||
          c == 0xFFFF)
        return Fail();
      std::string ignored;
      return AppendUtf8(out ? *out : ignored, c);
    }
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& [name, c] : kPredefined) {
      if (body == name) {
        if (out) *out += c;
        return true;
      }
    }
    auto entity = entities_.find(body);
    if (entity == entities_.end()) return Fail();
    if (out) {
      // Entities repeat their text: the document may not grow much by them.
      expanded_ += entity->second.size();
      if (expanded_ > kMaxExpanded) return Fail();
      out->append(entity->second);
    }
    return true;
  }

  // A start tag after '<'; `empty` when it closes itself.
  bool StartTag(bool& empty) {
    ++p_;
    std::string_view name;
    if (!Name(name)) return false;
    std::size_t declared = declared_.size();
    // The values are kept only where they are used: the root's, and the
    // namespaces.
    std::vector<std::string_view> names;
    std::vector<std::pair<std::string_view, std::string>> attributes;
    std::optional<std::string> default_namespace;
    for (;;) {
      bool spaced = SkipSpace();
      if (AtEnd()) return OutOfText();
      if (Starts("/>") || Starts(">")) break;
      if (!spaced) return Fail();
      std::string_view attribute;
      if (!Name(attribute)) return false;
      SkipSpace();
      if (!Expect('=')) return false;
      SkipSpace();
      if (AtEnd()) return OutOfText();
      char quote = s_[p_];
      if (quote != '"' && quote != '\'') return Fail();
      ++p_;
      bool keep = !root_seen_ || attribute.starts_with("xmlns");
      std::string value;
      for (;;) {
        if (AtEnd()) return OutOfText();
        char c = s_[p_];
        if (c == quote) break;
        if (c == '<') return Fail();
        if (c == '&') {
          if (!Reference(keep ? &value : nullptr)) return false;
        } else {
          if (keep) value += c;
          ++p_;
        }
      }
      ++p_;
      if (attribute == "xmlns") {
        default_namespace = value;
      } else if (attribute.starts_with("xmlns:")) {
        if (value.empty()) return Fail();  // a prefix is never undeclared
        std::string_view prefix = attribute.substr(6);
        bindings_[prefix].push_back(value);
        declared_.push_back(prefix);
      }
      names.push_back(attribute);
      if (keep) attributes.emplace_back(attribute, std::move(value));
    }
    empty = Starts("/>");
    p_ += empty ? 2 : 1;
    // Browsers show no document nested deeper, an empty element included.
    if (open_.size() >= kMaxDepth) return Fail();
    // Every prefix in use is declared; no attribute comes twice, by its
    // name or by its namespace and local name.
    if (!Declared(name)) return Fail();
    std::vector<std::pair<std::string_view, std::string_view>> qualified;
    for (std::string_view a : names) {
      if (a.starts_with("xmlns:") || a == "xmlns") continue;
      if (!Declared(a)) return Fail();
      if (std::size_t colon = a.find(':'); colon != std::string_view::npos)
        qualified.emplace_back(Namespace(a.substr(0, colon)),
                               a.substr(colon + 1));
    }
    std::sort(names.begin(), names.end());
    std::sort(qualified.begin(), qualified.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end() ||
        std::adjacent_find(qualified.begin(), qualified.end()) !=
            qualified.end())
      return Fail();
    if (!root_seen_) {
      root_seen_ = true;
      std::string_view ns;
      std::string_view local = name;
      if (std::size_t colon = name.find(':'); colon != std::string_view::npos) {
        local = name.substr(colon + 1);
        ns = Namespace(name.substr(0, colon));
      } else if (default_namespace) {
        ns = *default_namespace;
      }
      root_.local_name = local;
      root_.namespace_uri = ns;
      for (auto& [attribute, value] : attributes)
        if (attribute.find(':') == std::string_view::npos &&
            attribute != "xmlns")
          root_.attributes.emplace_back(attribute, std::move(value));
    }
    if (empty) {
      Unbind(declared);
    } else {
      open_.push_back({name, declared});
    }
    return true;
  }

  // Ends the prefix declarations made since there were `declared`.
  void Unbind(std::size_t declared) {
    for (; declared_.size() > declared; declared_.pop_back())
      bindings_[declared_.back()].pop_back();
  }

  bool Declared(std::string_view qualified) const {
    std::size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return true;
    std::string_view prefix = qualified.substr(0, colon);
    if (prefix.empty() || colon + 1 == qualified.size()) return false;
    return prefix == "xml" || !Namespace(prefix).empty();
  }
  std::string_view Namespace(std::string_view prefix) const {
    auto it = bindings_.find(prefix);
    if (it == bindings_.end() || it->second.empty()) return {};
    return it->second.back();
  }

  // The root element and everything in it.
  bool Elements() {
    bool empty = false;
    if (!StartTag(empty)) return false;
    while (!open_.empty()) {
      if (AtEnd()) return OutOfText();
      if (Starts("</")) {
        p_ += 2;
        std::string_view name;
        if (!Name(name)) return false;
        SkipSpace();
        if (!Expect('>')) return false;
        if (name != open_.back().name) return Fail();
        Unbind(open_.back().declared);
        open_.pop_back();
      } else if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<![CDATA[")) {
        p_ += 9;
        std::string_view body;
        if (!Until("]]>", body)) return false;
      } else if (Starts("<?")) {
        if (!Pi()) return false;
      } else if (Starts("<")) {
        if (Starts("<!")) return Fail();
        if (!StartTag(empty)) return false;
      } else if (s_[p_] == '&') {
        if (!Reference(nullptr)) return false;
      } else {
        if (Starts("]]>")) return Fail();
        ++p_;
      }
    }
    return true;
  }

  std::string_view s_;
  bool cut_;
  std::size_t p_ = 0;
  bool ran_out_ = false;
  bool root_seen_ = false;
  XmlRoot root_;
  std::vector<Open> open_;
  // For each prefix its namespaces, the innermost last; the prefixes in the
  // order they were declared.
  std::unordered_map<std::string_view, std::vector<std::string>> bindings_;
  std::vector<std::string_view> declared_;
  std::unordered_map<std::string_view, std::string_view> entities_;
  std::size_t expanded_ = 0;
};

}  // namespace

std::optional<XmlRoot> ReadXmlRoot(ByteReader& r) {
  std::optional<Text> text = ReadText(r);
  if (!text) return std::nullopt;
  return XmlScanner(text->utf8, text->cut).Scan();
}

const std::string* XmlRoot::Attribute(std::string_view name) const {
  for (const auto& [n, value] : attributes)
    if (n == name) return &value;
  return nullptr;
}

}  // namespace tagclip::imaging
