// The root element of an XML document, read from a picture file within the
// read budget, and a check that the document is well-formed XML with
// namespaces (portable).
#include "imaging/xml_document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "imaging/formats.h"
#include "text/ansi.h"
#include "text/encoding.h"

namespace tagclip::imaging {
namespace {

// What Chromium 156 takes, found by showing crafted documents in an image:
// - Elements open at once, the root among them: 5000.
// - Attributes written on one element, namespace declarations not
//   counted: 65,536; one more and it shows nothing.
// - A reference to an entity in content may lead to 10 references in all,
//   itself and those in the entities' texts, however short they are; the
//   eleventh stops the document (so billion laughs is refused early). An
//   entity without references inside may be used any number of times (20
//   MB of text from 20,000 references shown, 200 million elements from
//   200,000 not done in two minutes).
// - In an attribute value an entity's text is taken as it is, once: the
//   references in it are left unread, so an attribute never amplifies
//   beyond the one level (30 MB of attribute text from references shown).
// - A parameter entity may be read any number of times (10 MB of comments
//   from 100 references shown).
constexpr std::size_t kMaxDepth = 5000;
constexpr std::size_t kMaxAttributes = 65536;
constexpr int kMaxReferences = 10;
// Bounds of this reader's own, far beyond what documents use, so that any
// document is read in a few hundredths of a second and a few MiB:
// - the bytes of entity texts declared, of the namespaces in scope, and of a
//   size attribute's value (beyond it, no size);
constexpr std::size_t kMaxDeclared = 4 << 20;
constexpr std::size_t kMaxKept = 4 << 20;
constexpr std::size_t kMaxSize = 64 << 10;
// - the prefixes, and the bytes of a namespace, that an entity's first
//   reading in content keeps to stand for the next ones, and the bytes of
//   entity texts read again where a first reading cannot stand for them;
constexpr std::size_t kMaxLookups = 8;
constexpr std::size_t kMaxLookedUp = 256;
constexpr std::size_t kMaxReread = 1 << 20;
// - defaults of the document type applied to elements, in all, of the
//   prefixed ones (a prefix declared, or a prefixed attribute).
constexpr std::size_t kMaxDefaulted = 1 << 14;

constexpr std::string_view kXmlNamespace =
    "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The file's text as UTF-8, read up to the budget; nothing when it is not
// text in UTF-8, or UTF-16 with a byte-order mark.
struct Text {
  std::string utf8;
  bool cut = false;  // the file goes on beyond what was read
};

// The code point of the valid UTF-8 sequence at `at`.
std::uint32_t CodePointAt(std::string_view s, std::size_t at,
                          std::size_t& length) {
  auto b = [&](std::size_t i) {
    return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u;
  };
  std::uint32_t lead = b(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    return (lead & 0x1F) << 6 | (b(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (lead & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  }
  length = 4;
  return (lead & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 |
         (b(3) & 0x3F);
}

bool StartsWithBom(std::string_view s) { return s.starts_with(text::kUtf8Bom); }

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
    // An odd byte, or a high surrogate, at the end of the file is dropped
    // as a character not yet complete; a lone surrogate elsewhere is taken
    // for U+FFFD, a character of text and of names alike.
    std::size_t end = raw.size() & ~std::size_t{1};
    text.utf8.reserve(end);
    for (std::size_t at = 2; at < end; at += 2) {
      std::uint32_t c =
          Get16(reinterpret_cast<unsigned char*>(&raw[at]), endian);
      if (c >= 0xD800 && c < 0xDC00) {
        if (at + 4 > end) break;
        std::uint32_t low =
            Get16(reinterpret_cast<unsigned char*>(&raw[at + 2]), endian);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          at += 2;
        }
      }
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      if (c == 0xFFFE || c == 0xFFFF) return std::nullopt;
      text::AppendCodePoint(text.utf8, c);
    }
    // A second byte-order mark is taken for one too.
    if (StartsWithBom(text.utf8)) text.utf8.erase(0, 3);
    return text;
  }
  std::size_t start = 0;
  if (StartsWithBom(raw)) start = StartsWithBom(raw.substr(3, 3)) ? 6 : 3;
  std::size_t end = raw.size();
  for (std::size_t i = start; i < end;) {
    if (static_cast<unsigned char>(raw[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = text::Utf8SequenceLength(raw, i);
    if (n == 0) {
      // The text ends before a byte that is not UTF-8: what comes before it
      // must be a whole document, unless it is a character cut by the end
      // of what was read.
      bool cut_short = text.cut && end - i < 4 &&
                       static_cast<unsigned char>(raw[i]) >= 0xC2 &&
                       std::all_of(raw.begin() + i + 1, raw.end(), [](char c) {
                         return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                       });
      if (!cut_short) text.cut = false;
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

// XML 1.0 (fifth edition) names, which XML 1.1 shares.
bool IsNameStartCode(std::uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == ':' || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameCode(std::uint32_t c) {
  return IsNameStartCode(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}
// The end of the name that starts at `at` (`at` itself when none does).
std::size_t NameEnd(std::string_view s, std::size_t at) {
  std::size_t i = at;
  while (i < s.size()) {
    std::size_t n;
    std::uint32_t c = CodePointAt(s, i, n);
    if (!(i == at ? IsNameStartCode(c) : IsNameCode(c))) break;
    i += n;
  }
  return i;
}
// A name of Namespaces in XML: no colon, or one between two parts, the
// second starting as a name does.
bool IsQualifiedName(std::string_view name) {
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return true;
  if (colon == 0 || name.find(':', colon + 1) != std::string_view::npos)
    return false;
  std::string_view local = name.substr(colon + 1);
  return !local.empty() && NameEnd(local, 0) > 0;
}
std::string_view PrefixOf(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view()
                                         : name.substr(0, colon);
}
std::string_view LocalOf(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
bool IsKeptName(std::string_view name) {
  return name == "width" || name == "height" || name == "viewBox";
}
bool IsPublicIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == ' ' || c == '\r' || c == '\n' ||
         std::string_view("-'()+,./:=?;!*#@$_%").find(c) !=
             std::string_view::npos;
}

// SipHash-1-3 under a key drawn once per run, so that no choice of names
// can make the tables' chains long, as the standard library's fixed-seed
// hash lets them be made.
struct KeyedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    return static_cast<std::size_t>(Of(s));
  }
  static std::uint64_t Of(std::string_view s) {
    static const std::array<std::uint64_t, 2> key = [] {
      std::random_device random;
      auto draw = [&] {
        return std::uint64_t{random()} << 32 ^ std::uint64_t{random()};
      };
      return std::array<std::uint64_t, 2>{draw(), draw()};
    }();
    std::uint64_t v0 = key[0] ^ 0x736f6d6570736575,
                  v1 = key[1] ^ 0x646f72616e646f6d,
                  v2 = key[0] ^ 0x6c7967656e657261,
                  v3 = key[1] ^ 0x7465646279746573;
    auto rotl = [](std::uint64_t x, int b) { return x << b | x >> (64 - b); };
    auto round = [&] {
      v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
      v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
      v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
      v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    auto block = [&](std::uint64_t m) {
      v3 ^= m;
      round();
      v0 ^= m;
    };
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t m = 0;
      for (int k = 7; k >= 0; --k)
        m = m << 8 | static_cast<unsigned char>(s[i + k]);
      block(m);
    }
    std::uint64_t last = std::uint64_t{s.size() & 0xFF} << 56;
    for (std::size_t k = 0; i + k < s.size(); ++k)
      last |= std::uint64_t{static_cast<unsigned char>(s[i + k])} << (8 * k);
    block(last);
    v2 ^= 0xFF;
    round(), round(), round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};
template <typename Value>
using NameMap = std::unordered_map<std::string_view, Value, KeyedHash>;

// The namespace prefixes in scope: every declaration in order, with the one
// it hides, and an open-addressed table of the innermost one of each prefix
// under the keyed hash, so that a prefix costs no allocation of its own.
class Bindings {
 public:
  std::size_t size() const { return list_.size(); }
  // The namespaces' text; a declaration's namespace is appended to it first.
  std::string& uris() { return uris_; }

  // Declares `prefix` for the namespace from `offset` of uris() to its end,
  // unless it was declared since there were `since`: then the first counts.
  void Declare(std::string_view prefix, std::size_t offset, std::size_t since) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    std::uint64_t hash = KeyedHash::Of(prefix);
    std::size_t slot = Slot(prefix, hash);
    std::uint32_t outer = slots_[slot] == kEmpty ? kNone : Index(slots_[slot]);
    if (outer != kNone && outer >= since) {
      uris_.resize(offset);
      return;
    }
    list_.push_back({prefix, hash, static_cast<std::uint32_t>(offset), outer});
    if (outer == kNone) ++used_;
    slots_[slot] = Tagged(hash, list_.size() - 1);
  }

  // The namespace of `prefix`, empty when it has none; `index`, the number
  // of its declaration.
  std::string_view Find(std::string_view prefix, std::size_t& index) const {
    if (slots_.empty()) return {};
    std::uint64_t at = slots_[Slot(prefix, KeyedHash::Of(prefix))];
    if (at == kEmpty) return {};
    index = Index(at);
    std::size_t end =
        index + 1 < list_.size() ? list_[index + 1].offset : uris_.size();
    return std::string_view(uris_).substr(list_[index].offset,
                                          end - list_[index].offset);
  }

  // Ends the declarations made since there were `declared`.
  void Unbind(std::size_t declared) {
    for (; list_.size() > declared; list_.pop_back()) {
      const Entry& e = list_.back();
      std::size_t slot = Slot(e.prefix, e.hash);
      uris_.resize(e.offset);
      if (e.outer != kNone) {
        slots_[slot] = Tagged(e.hash, e.outer);
        continue;
      }
      // Emptied, with the entries after it that belong before it moved up
      // (deletion from a linearly probed table).
      std::size_t mask = slots_.size() - 1;
      for (std::size_t j = slot;;) {
        j = (j + 1) & mask;
        if (slots_[j] == kEmpty) break;
        std::size_t home = list_[Index(slots_[j])].hash & mask;
        bool stays =
            slot <= j ? slot < home && home <= j : slot < home || home <= j;
        if (stays) continue;
        slots_[slot] = slots_[j];
        slot = j;
      }
      slots_[slot] = kEmpty;
      --used_;
    }
  }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // A slot holds an entry's number and the high half of its hash, which
  // spares reading the entry and its name on most slots passed.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static std::uint64_t Tagged(std::uint64_t hash, std::size_t index) {
    return (hash >> 32) << 32 | index;
  }
  static std::uint32_t Index(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot);
  }
  struct Entry {
    std::string_view prefix;
    std::uint64_t hash;
    std::uint32_t offset;  // of its namespace, up to the next entry's
    std::uint32_t outer;   // the entry it hides
  };

  // The slot of `prefix`, or the empty one where it would go.
  std::size_t Slot(std::string_view prefix, std::uint64_t hash) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      std::uint64_t at = slots_[i];
      if (at == kEmpty ||
          ((at ^ hash) >> 32 == 0 && list_[Index(at)].prefix == prefix))
        return i;
    }
  }
  void Grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(16, 2 * slots_.size()),
                                   kEmpty);
    old.swap(slots_);
    for (std::uint64_t at : old) {
      if (at == kEmpty) continue;
      const Entry& e = list_[Index(at)];
      slots_[Slot(e.prefix, e.hash)] = at;
    }
  }

  std::vector<Entry> list_;
  std::vector<std::uint64_t> slots_;  // a power of two of them
  std::size_t used_ = 0;
  std::string uris_;
};

// A prefix looked up in an entity's text and found declared outside it.
struct Lookup {
  std::string_view prefix;
  std::string uri;
  std::size_t index;  // of the declaration
};

// A declared entity: its replacement text, or none for an external one.
struct Entity {
  std::string text;
  bool external = false;
  bool in_use = false;  // being read: a reference to it now is a loop
  // After a first reading in content that stands for every next one where
  // the same prefixes have the same namespaces: the references it led to,
  // itself included, the elements it nests, the prefixes it looked up.
  bool known = false;
  int references = 0;
  std::size_t depth = 0;
  std::vector<Lookup> lookups;
};
// By name; the names stay in the texts they were read from.
using Entities = NameMap<Entity>;

// A well-formedness check of a whole XML document, with namespaces, that
// keeps the root element's attributes. Iterative over elements, so that deep
// nesting costs memory in proportion to the text, never stack; every lookup
// goes through tables under the keyed hash, whose cost no choice of names
// can raise.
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
  template <std::size_t N>
  bool Starts(const char (&t)[N]) const {
    return s_.size() - p_ >= N - 1 && std::memcmp(&s_[p_], t, N - 1) == 0;
  }
  bool Fail() { return false; }
  // The end of the text: of the document, where it may be the end of what
  // was read; inside an entity's text, a fault.
  bool OutOfText() {
    if (nested_ == 0) ran_out_ = true;
    return false;
  }
  bool SkipSpace() {
    std::size_t from = p_;
    while (!AtEnd() && IsSpace(s_[p_])) ++p_;
    return p_ > from;
  }
  bool Name(std::string_view& out) {
    if (AtEnd()) return OutOfText();
    std::size_t end = NameEnd(s_, p_);
    if (end == p_) return Fail();
    if (end >= s_.size()) return OutOfText();
    out = s_.substr(p_, end - p_);
    p_ = end;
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
  // Reads on in `text` (an entity's) with `read`, then goes back.
  bool InText(std::string_view text, const std::function<bool()>& read) {
    std::string_view s = s_;
    std::size_t p = p_;
    s_ = text;
    p_ = 0;
    ++nested_;
    bool ok = read();
    --nested_;
    s_ = s;
    p_ = p;
    return ok;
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
    bool empty = false;
    if (!StartTag(empty) || (!empty && !Content())) return false;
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
      std::size_t name_end = NameEnd(body, i);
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
      // XML 1.1 lets references name control characters.
      if (next == 0) xml11_ = value == "1.1";
      ++next;
    }
    return next > 0 ? true : Fail();
  }

  // A namespace declaration, written or a default: `attribute` is "xmlns"
  // or "xmlns:" and a prefix, its namespace the bindings' text from
  // `offset` on. The first default namespace is kept; a prefix is declared.
  bool DeclareNamespace(std::string_view attribute, std::size_t offset,
                        std::size_t declared,
                        std::optional<std::string>& default_namespace) {
    std::string& uris = bindings_.uris();
    const std::string_view uri = std::string_view(uris).substr(offset);
    if (attribute == "xmlns") {
      // The namespaces of XML and of its declarations are no default.
      if (uri == kXmlNamespace || uri == kXmlnsNamespace) return Fail();
      if (!default_namespace) default_namespace = std::string(uri);
      uris.resize(offset);
      return true;
    }
    const std::string_view local = LocalOf(attribute);
    if (local == "xmlns" || uri.empty()) return Fail();
    // "xml" only for its own namespace, which it always has.
    if (local == "xml") {
      if (uri != kXmlNamespace) return Fail();
      uris.resize(offset);
      return true;
    }
    bindings_.Declare(local, offset, declared);
    return true;
  }

  bool Comment() {
    p_ += 4;
    // A double hyphen only at the end ("--->" has its first one before a
    // hyphen).
    std::size_t at = s_.find("--", p_);
    if (at == std::string_view::npos || at + 2 >= s_.size()) return OutOfText();
    if (s_[at + 2] != '>') return Fail();
    p_ = at + 3;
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
    // The target ends the instruction, or a blank follows it.
    if (!Starts("?>") && !IsSpace(s_[p_])) return Fail();
    std::string_view body;
    return Until("?>", body);
  }

  // An external identifier after SYSTEM or PUBLIC, the keyword included.
  bool ExternalId() {
    bool is_public = Starts("PUBLIC");
    p_ += 6;
    auto literal = [&](bool public_id) {
      SkipSpace();
      if (AtEnd()) return OutOfText();
      char quote = s_[p_];
      if (quote != '"' && quote != '\'') return Fail();
      ++p_;
      std::string_view body;
      if (!Until(std::string_view(&quote, 1), body)) return false;
      return !public_id || std::all_of(body.begin(), body.end(), [&](char c) {
        return c != quote && IsPublicIdChar(c);
      });
    };
    return (!is_public || literal(true)) && literal(false);
  }

  // The document type: its name, an external id, an internal subset.
  bool Doctype() {
    p_ += 9;
    if (!SkipSpace()) return AtEnd() ? OutOfText() : Fail();
    std::string_view name;
    if (!Name(name)) return false;
    SkipSpace();
    if (Starts("SYSTEM") || Starts("PUBLIC")) {
      if (!ExternalId()) return false;
      SkipSpace();
    }
    if (AtEnd()) return OutOfText();
    if (s_[p_] == '[') {
      ++p_;
      if (!Subset()) return false;
      SkipSpace();
      // Of an attribute's defaults the first counts.
      for (auto& [element, list] : defaults_) {
        std::stable_sort(
            list.begin(), list.end(),
            [](const Default& a, const Default& b) { return a.name < b.name; });
        list.erase(std::unique(list.begin(), list.end(),
                               [](const Default& a, const Default& b) {
                                 return a.name == b.name;
                               }),
                   list.end());
      }
    }
    return Expect('>');
  }

  // The internal subset up to its ']', or a parameter entity's text in it.
  bool Subset() {
    for (;;) {
      SkipSpace();
      if (AtEnd()) return nested_ > 0 ? true : OutOfText();
      auto keyword = [&](std::string_view k) {
        return s_.substr(p_).starts_with(k) && p_ + k.size() < s_.size() &&
               IsSpace(s_[p_ + k.size()]);
      };
      if (s_[p_] == ']') {
        if (nested_ > 0) return Fail();
        ++p_;
        return true;
      }
      if (Starts("<!--")) {
        if (!Comment()) return false;
      } else if (Starts("<?")) {
        if (!Pi()) return false;
      } else if (keyword("<!ENTITY")) {
        if (!EntityDeclaration()) return false;
      } else if (keyword("<!ATTLIST")) {
        if (!AttributeListDeclaration()) return false;
      } else if (keyword("<!ELEMENT") || keyword("<!NOTATION")) {
        if (!Declaration()) return false;
      } else if (s_[p_] == '%') {
        ++p_;
        Entity* entity;
        if (!EntityName(parameter_entities_, entity)) return false;
        // Read again, its declarations would change nothing: the first of
        // each name counts.
        if (entity->external || entity->known) continue;
        if (entity->in_use) return Fail();
        entity->in_use = true;
        bool ok = InText(entity->text, [&] { return Subset(); });
        entity->in_use = false;
        if (!ok) return false;
        entity->known = true;
      } else {
        return Fail();
      }
    }
  }

  // A name and ';' after '&' or '%', declared in `entities`.
  bool EntityName(Entities& entities, Entity*& entity) {
    std::string_view name;
    if (!Name(name) || !Expect(';')) return false;
    auto it = entities.find(name);
    if (it == entities.end()) return Fail();
    entity = &it->second;
    return true;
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

  // A character reference after "&#": the character, valid in the document's
  // version of XML.
  bool CharacterReference(std::uint32_t& c) {
    bool hex = Starts("x");
    if (hex) ++p_;
    std::size_t from = p_;
    c = 0;
    for (;; ++p_) {
      if (AtEnd()) return OutOfText();
      char d = s_[p_];
      int v = d >= '0' && d <= '9' ? d - '0'
              : hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f'
                  ? (d | 0x20) - 'a' + 10
                  : -1;
      if (v < 0) break;
      if (p_ - from >= 8) return Fail();
      c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    if (p_ == from || !Expect(';')) return AtEnd() ? OutOfText() : Fail();
    bool control = c < 0x20 && c != 0x9 && c != 0xA && c != 0xD;
    if (c == 0 || (control && !xml11_) || c == 0xFFFE || c == 0xFFFF ||
        c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return Fail();
    return true;
  }

  // <!ENTITY [%] name, a literal or an external identifier, up to '>'.
  bool EntityDeclaration() {
    std::size_t start = p_;
    p_ += 8;
    SkipSpace();
    bool parameter = !AtEnd() && s_[p_] == '%';
    if (parameter) {
      ++p_;
      if (!SkipSpace()) return AtEnd() ? OutOfText() : Fail();
    }
    std::string_view name;
    if (!Name(name)) return false;
    if (!SkipSpace()) return AtEnd() ? OutOfText() : Fail();
    if (AtEnd()) return OutOfText();
    Entity entity;
    if (s_[p_] == '"' || s_[p_] == '\'') {
      if (!EntityValue(entity.text)) return false;
    } else if (Starts("SYSTEM") || Starts("PUBLIC")) {
      if (!ExternalId()) return false;
      entity.external = true;
    } else {
      return Fail();
    }
    // The first declaration of a name counts.
    declared_bytes_ += entity.text.size();
    if (declared_bytes_ > kMaxDeclared) return Fail();
    (parameter ? parameter_entities_ : entities_)
        .emplace(name, std::move(entity));
    p_ = start + 2;
    return Declaration();
  }

  // An entity's literal value: character references and parameter entities
  // replaced; references to general entities kept as they are.
  bool EntityValue(std::string& out) {
    char quote = s_[p_++];
    for (;;) {
      if (AtEnd()) return OutOfText();
      char c = s_[p_];
      if (c == quote) break;
      if (c == '&' && p_ + 1 < s_.size() && s_[p_ + 1] == '#') {
        p_ += 2;
        std::uint32_t code;
        if (!CharacterReference(code)) return false;
        text::AppendCodePoint(out, code);
      } else if (c == '%') {
        ++p_;
        Entity* entity;
        if (!EntityName(parameter_entities_, entity)) return false;
        out += entity->text;
        if (out.size() > kMaxDeclared) return Fail();
      } else {
        out += c;
        ++p_;
      }
    }
    ++p_;
    return true;
  }

  // <!ATTLIST element, then for each attribute its name, type and default;
  // the defaults of the attributes that make the size or the namespace are
  // kept. Taken as leniently as Chromium takes it: an attribute's literal is
  // its default, whatever stands between.
  bool AttributeListDeclaration() {
    p_ += 9;
    SkipSpace();
    std::string_view element;
    if (!Name(element)) return false;
    std::string_view attribute;
    for (;;) {
      SkipSpace();
      if (AtEnd()) return OutOfText();
      char c = s_[p_];
      if (c == '>') {
        ++p_;
        return true;
      }
      if (c == '"' || c == '\'') {
        // The value is kept where it makes the size or a namespace.
        std::string value;
        bool keep = IsKeptName(attribute) || attribute == "xmlns" ||
                    PrefixOf(attribute) == "xmlns";
        if (!AttributeValue(&value, keep ? Keep::kSize : Keep::kNot, true))
          return false;
        // Of the others only a prefixed one can change what is shown: its
        // prefix must be declared, its namespace and name unique.
        if (keep || !PrefixOf(attribute).empty())
          defaults_[element].push_back({attribute, std::move(value)});
        attribute = {};
      } else if (c == '#') {
        ++p_;
        std::string_view keyword;
        if (!Name(keyword)) return false;
        if (keyword != "FIXED") attribute = {};
      } else if (NameEnd(s_, p_) > p_) {
        std::string_view name;
        if (!Name(name)) return false;
        if (attribute.empty()) attribute = name;
      } else {
        ++p_;
      }
    }
  }

  // How an attribute value is kept.
  enum class Keep {
    kNot,
    // Appended to the namespaces' text, whose length is bounded.
    kNamespace,
    // A size: beyond its bound, a value that is no length and no viewBox.
    kSize,
  };

  // An attribute value at its quote, its references replaced, appended to
  // `out` as `keep` says; with `lt`, '<' is taken as a character (a
  // default's).
  bool AttributeValue(std::string* out, Keep keep, bool lt = false) {
    if (keep == Keep::kNot) out = nullptr;
    bool spoilt = false;
    auto put = [&](std::string_view text) {
      if (!out || spoilt) return true;
      out->append(text);
      if (out->size() <= (keep == Keep::kSize ? kMaxSize : kMaxKept))
        return true;
      if (keep == Keep::kNamespace) return Fail();
      *out = "!";
      spoilt = true;
      return true;
    };
    char quote = s_[p_++];
    for (;;) {
      if (AtEnd()) return OutOfText();
      char c = s_[p_];
      if (c == quote) break;
      if (c == '<' && !lt) return Fail();
      bool ok = true;
      if (c == '&') {
        ++p_;
        if (Starts("#")) {
          ++p_;
          std::uint32_t code;
          if (!CharacterReference(code)) return false;
          std::string character;
          text::AppendCodePoint(character, code);
          ok = put(character);
        } else {
          std::string_view text;
          if (!AttributeReference(text)) return false;
          ok = put(text);
        }
      } else {
        char character = IsSpace(c) ? ' ' : c;
        ok = put(std::string_view(&character, 1));
        ++p_;
      }
      if (!ok) return false;
    }
    ++p_;
    return true;
  }

  // The text of a predefined entity.
  static std::optional<std::string_view> Predefined(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view>
        kPredefined[] = {{"lt", "<"},
                         {"gt", ">"},
                         {"amp", "&"},
                         {"apos", "'"},
                         {"quot", "\""}};
    for (const auto& [n, text] : kPredefined)
      if (n == name) return text;
    return std::nullopt;
  }

  // An entity reference in an attribute value, after '&': its text, as it is.
  bool AttributeReference(std::string_view& text) {
    std::size_t from = p_;
    std::string_view name;
    if (!Name(name) || !Expect(';')) return false;
    if (std::optional<std::string_view> predefined = Predefined(name)) {
      text = *predefined;
      return true;
    }
    p_ = from;
    Entity* entity;
    if (!EntityName(entities_, entity)) return false;
    text = entity->external ? std::string_view() : entity->text;
    return true;
  }

  // An entity reference in content, after '&': its text read as content.
  bool ContentReference() {
    if (Starts("#")) {
      ++p_;
      std::uint32_t code;
      return CharacterReference(code);
    }
    std::size_t from = p_;
    std::string_view name;
    if (!Name(name) || !Expect(';')) return false;
    if (Predefined(name)) return true;
    p_ = from;
    Entity* entity;
    if (!EntityName(entities_, entity)) return false;
    if (entity->external) return true;
    if (entity->in_use) return Fail();
    if (nested_ == 0) references_ = 0;
    if (entity->known &&
        std::all_of(
            entity->lookups.begin(), entity->lookups.end(),
            [&](const Lookup& l) { return Namespace(l.prefix) == l.uri; })) {
      references_ += entity->references;
      return references_ <= kMaxReferences &&
             open_.size() + entity->depth <= kMaxDepth;
    }
    if (++references_ > kMaxReferences) return Fail();
    // Read as if it stood in the text, again each time unless this reading
    // stands for the next: no element left open or closed that was not
    // opened in it, a few prefixes of the same namespaces.
    reread_ += entity->text.size();
    if (reread_ > kMaxReread) return Fail();
    int references = references_;
    std::size_t base = open_.size();
    std::size_t deepest = deepest_, lowest = lowest_;
    bool unbalanced = unbalanced_;
    std::vector<Lookup> lookups = std::move(lookups_);
    bool lookups_full = lookups_full_;
    std::size_t lookup_base = lookup_base_;
    deepest_ = lowest_ = base;
    unbalanced_ = lookups_full_ = false;
    lookups_.clear();
    lookup_base_ = bindings_.size();
    entity->in_use = true;
    bool ok = InText(entity->text, [&] { return Content(); });
    entity->in_use = false;
    if (open_.size() != base || lowest_ < base) unbalanced_ = true;
    if (ok && !unbalanced_ && !lookups_full_) {
      entity->known = true;
      entity->references = references_ - references + 1;
      entity->depth = deepest_ - base;
      entity->lookups = lookups_;
    }
    deepest_ = std::max(deepest, deepest_);
    lowest_ = std::min(lowest, lowest_);
    unbalanced_ = unbalanced || unbalanced_;
    // What it looked up outside the reading it stands in counts for that.
    std::vector<Lookup> inner = std::move(lookups_);
    bool inner_full = lookups_full_;
    lookups_ = std::move(lookups);
    lookups_full_ = lookups_full || inner_full;
    lookup_base_ = lookup_base;
    for (Lookup& l : inner)
      if (l.index < lookup_base_) Record(l.prefix, l.uri, l.index);
    return ok;
  }

  // Notes a prefix looked up in an entity's text, declared outside it.
  void Record(std::string_view prefix, std::string_view uri,
              std::size_t index) {
    for (const Lookup& l : lookups_)
      if (l.prefix == prefix) return;
    if (lookups_.size() == kMaxLookups || uri.size() > kMaxLookedUp) {
      lookups_full_ = true;
      return;
    }
    lookups_.push_back({prefix, std::string(uri), index});
  }

  // Content until the root closes, or, in an entity's text, to its end.
  bool Content() {
    for (;;) {
      if (AtEnd()) return nested_ == 0 ? OutOfText() : true;
      char c = s_[p_];
      if (c == '<') {
        if (Starts("</")) {
          p_ += 2;
          std::string_view name;
          if (!Name(name)) return false;
          SkipSpace();
          if (!Expect('>')) return false;
          // An entity may close what was open before it, never the root.
          if (name != open_.back().name || (nested_ > 0 && open_.size() < 2))
            return Fail();
          // The root's declarations outlive it: nothing after it has a
          // name to look up.
          if (open_.size() == 1) return true;
          Unbind(open_.back().declared);
          open_.pop_back();
          lowest_ = std::min(lowest_, open_.size());
        } else if (Starts("<!--")) {
          if (!Comment()) return false;
        } else if (Starts("<![CDATA[")) {
          p_ += 9;
          std::string_view body;
          if (!Until("]]>", body)) return false;
        } else if (Starts("<?")) {
          if (!Pi()) return false;
        } else if (Starts("<!")) {
          return p_ + 9 > s_.size() ? OutOfText() : Fail();
        } else {
          bool empty = false;
          if (!StartTag(empty)) return false;
        }
      } else if (c == '&') {
        ++p_;
        if (!ContentReference()) return false;
      } else {
        // Character data: no "]]>", no control character (an entity's text
        // may hold one from a reference).
        if (c == ']' && Starts("]]>")) return Fail();
        if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c)) return Fail();
        ++p_;
      }
    }
  }

  // A start tag after '<'; `empty` when it closes itself.
  bool StartTag(bool& empty) {
    ++p_;
    std::string_view name;
    if (!Name(name)) return false;
    if (!IsQualifiedName(name)) return Fail();
    bool root = !root_seen_;
    std::size_t declared = bindings_.size();
    names_.clear();
    std::vector<std::pair<std::string_view, std::string>> kept;
    std::optional<std::string> default_namespace;
    for (;;) {
      bool spaced = SkipSpace();
      if (AtEnd()) return OutOfText();
      if (Starts("/>") || Starts(">")) break;
      if (!spaced) return Fail();
      std::string_view attribute;
      if (!Name(attribute)) return false;
      if (!IsQualifiedName(attribute)) return Fail();
      SkipSpace();
      if (!Expect('=')) return false;
      SkipSpace();
      if (AtEnd()) return OutOfText();
      if (s_[p_] != '"' && s_[p_] != '\'') return Fail();
      if (attribute == "xmlns" || PrefixOf(attribute) == "xmlns") {
        const std::size_t offset = bindings_.uris().size();
        if (!AttributeValue(&bindings_.uris(), Keep::kNamespace) ||
            !DeclareNamespace(attribute, offset, declared, default_namespace))
          return false;
      } else {
        if (names_.size() == kMaxAttributes) return Fail();
        names_.push_back(attribute);
        if (root && IsKeptName(attribute)) {
          std::string value;
          if (!AttributeValue(&value, Keep::kSize)) return false;
          kept.emplace_back(attribute, std::move(value));
        } else if (!AttributeValue(nullptr, Keep::kNot)) {
          return false;
        }
      }
    }
    empty = Starts("/>");
    p_ += empty ? 2 : 1;
    // Browsers show no document nested deeper, an empty element included.
    if (open_.size() >= kMaxDepth) return Fail();
    deepest_ = std::max(deepest_, open_.size() + 1);
    // Defaults of the document type, for attributes not written: they
    // declare prefixes and count among the attributes.
    if (auto it = defaults_.empty() ? defaults_.end() : defaults_.find(name);
        it != defaults_.end()) {
      std::sort(names_.begin(), names_.end());
      std::size_t written = names_.size();
      for (const Default& d : it->second) {
        std::string_view prefix = PrefixOf(d.name);
        if (prefix.empty() && d.name != "xmlns" && !root) continue;
        if (!prefix.empty() && ++defaulted_ > kMaxDefaulted) return Fail();
        if (d.name == "xmlns" || prefix == "xmlns") {
          const std::size_t offset = bindings_.uris().size();
          bindings_.uris() += d.value;
          if (!DeclareNamespace(d.name, offset, declared, default_namespace))
            return false;
        } else if (!std::binary_search(names_.begin(), names_.begin() + written,
                                       d.name)) {
          names_.push_back(d.name);
          if (root && IsKeptName(d.name)) kept.emplace_back(d.name, d.value);
        }
      }
    }
    // Every prefix in use is declared; no attribute comes twice, by its
    // name or by its namespace and local name.
    if (!Declared(name)) return Fail();
    qualified_.clear();
    for (std::string_view a : names_) {
      if (!Declared(a)) return Fail();
      if (std::string_view prefix = PrefixOf(a); !prefix.empty())
        qualified_.emplace_back(Namespace(prefix), LocalOf(a));
    }
    std::sort(names_.begin(), names_.end());
    std::sort(qualified_.begin(), qualified_.end());
    if (std::adjacent_find(names_.begin(), names_.end()) != names_.end() ||
        std::adjacent_find(qualified_.begin(), qualified_.end()) !=
            qualified_.end())
      return Fail();
    if (root) {
      root_seen_ = true;
      std::string_view prefix = PrefixOf(name);
      root_.local_name = LocalOf(name);
      root_.namespace_uri = !prefix.empty()     ? std::string(Namespace(prefix))
                            : default_namespace ? *default_namespace
                                                : std::string();
      for (auto& [attribute, value] : kept)
        root_.attributes.emplace_back(attribute, std::move(value));
    }
    if (empty) {
      if (!root) Unbind(declared);
    } else {
      open_.push_back({name, declared});
    }
    return true;
  }

  void Unbind(std::size_t declared) { bindings_.Unbind(declared); }

  bool Declared(std::string_view qualified) {
    std::string_view prefix = PrefixOf(qualified);
    return prefix.empty() || !Namespace(prefix).empty();
  }
  std::string_view Namespace(std::string_view prefix) {
    if (prefix == "xml") return kXmlNamespace;
    std::size_t index = 0;
    std::string_view uri = bindings_.Find(prefix, index);
    if (!uri.empty() && index < lookup_base_) Record(prefix, uri, index);
    return uri;
  }

  std::string_view s_;
  bool cut_;
  std::size_t p_ = 0;
  int nested_ = 0;  // entities' texts being read
  bool ran_out_ = false;
  bool root_seen_ = false;
  bool xml11_ = false;
  XmlRoot root_;
  std::vector<Open> open_;
  Bindings bindings_;
  Entities entities_;
  Entities parameter_entities_;
  std::size_t declared_bytes_ = 0;
  // The attributes' defaults, by element name, each attribute's once after
  // the document type; those applied so far.
  struct Default {
    std::string_view name;
    std::string value;  // of those that make the size or a namespace
  };
  NameMap<std::vector<Default>> defaults_;
  std::size_t defaulted_ = 0;
  // Of the reading of an entity in content: references so far, bytes read
  // again, the deepest element and the fewest open, whether it used a prefix
  // or left the elements open unlike it found them.
  int references_ = 0;
  std::size_t reread_ = 0;
  std::size_t deepest_ = 0;
  std::size_t lowest_ = 0;
  bool unbalanced_ = false;
  // The prefixes the reading looked up that were declared before it began
  // (none are, outside entities); too many, or too long a namespace, and
  // the reading stands for no other.
  std::vector<Lookup> lookups_;
  bool lookups_full_ = false;
  std::size_t lookup_base_ = 0;
  // One start tag's attributes, kept between tags to spare allocations.
  std::vector<std::string_view> names_;
  std::vector<std::pair<std::string_view, std::string_view>> qualified_;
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
