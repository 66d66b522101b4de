// The root element of an XML document, read from a picture file within the
// read budget, and a check that the document is well-formed XML with
// namespaces: the element reader (portable).
#include "imaging/xml_document.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/xml_bindings.h"
#include "imaging/xml_cursor.h"
#include "imaging/xml_doctype.h"
#include "imaging/xml_limits.h"
#include "imaging/xml_text.h"

namespace tagclip::imaging {
namespace {

using namespace xml_limits;

constexpr std::string_view kXmlNamespace =
    "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

bool IsNamespaceDeclaration(std::string_view attribute) {
  return attribute == "xmlns" || PrefixOf(attribute) == "xmlns";
}

// A well-formedness check of a whole XML document, with namespaces, that
// keeps the root element's attributes. Iterative over elements, so that deep
// nesting costs memory in proportion to the text, never stack; every lookup
// goes through tables under the keyed hash, whose cost no choice of names
// can raise.
class XmlScanner {
 public:
  XmlScanner(std::string_view text, bool cut)
      : c_(text), doctype_(c_), cut_(cut) {}

  // The root, when the document is well-formed as far as it was read.
  std::optional<XmlRoot> Scan() {
    const bool ok = Document();
    if (!ok && !(c_.ran_out() && cut_)) return std::nullopt;
    if (!c_.ControlsWhereTheyPass()) return std::nullopt;
    if (!root_seen_) return std::nullopt;
    return root_;
  }

 private:
  struct Open {
    std::string_view name;
    std::size_t declared;  // prefix declarations in scope before it
  };

  // One start tag as it is read.
  struct Tag {
    std::string_view name;
    bool root = false;
    bool empty = false;        // it closes itself
    std::size_t declared = 0;  // prefix declarations in scope before it
    // The root's first default namespace, written or defaulted.
    std::optional<std::string> default_namespace;
    // The root's size attributes, written or defaulted.
    std::vector<std::pair<std::string_view, std::string>> kept;
    bool Keeps(std::string_view attribute) const {
      return std::any_of(kept.begin(), kept.end(),
                         [&](const auto& k) { return k.first == attribute; });
    }
  };

  // Of the reading of an entity's text in content: the deepest element and
  // the fewest open, whether it left the elements open unlike it found
  // them; the prefixes it looked up that were declared before it began
  // (none are, outside entities), and whether there were too many, or too
  // long a namespace, for the reading to stand for another.
  struct EntityReading {
    std::size_t deepest = 0;
    std::size_t lowest = 0;
    bool unbalanced = false;
    std::vector<Lookup> lookups;
    bool lookups_full = false;
    std::size_t lookup_base = 0;
  };

  // The document; its control characters are looked at once it is read.
  bool Document() {
    if (c_.Starts("<?xml") && c_.text().size() > 5 &&
        IsXmlSpace(c_.text()[5])) {
      if (!XmlDeclaration()) return false;
    }
    if (!Prolog()) return false;
    bool empty = false;
    if (!StartTag(empty) || (!empty && !Content())) return false;
    // After the root: comments, processing instructions and blanks.
    for (;;) {
      c_.SkipSpace();
      if (c_.AtEnd()) return true;
      if (!c_.AtMisc()) return c_.Fail();
      if (!c_.Misc()) return false;
    }
  }

  // What comes before the root: comments, processing instructions, blanks
  // and one document type.
  bool Prolog() {
    bool doctype_seen = false;
    for (;;) {
      c_.SkipSpace();
      if (c_.AtEnd()) return c_.OutOfText();
      bool ok;
      if (c_.AtMisc()) {
        ok = c_.Misc();
      } else if (c_.Starts("<!DOCTYPE")) {
        ok = !doctype_seen && doctype_.Read();
        doctype_seen = true;
      } else if (c_.Starts("<") && !c_.Starts("<!")) {
        return true;
      } else {
        ok = c_.Fail();
      }
      if (!ok) return false;
    }
  }

  // The XML declaration: a version 1.x, then an encoding name and a
  // standalone yes or no, each optional, in this order.
  bool XmlDeclaration() {
    c_.Advance(5);
    std::string_view body;
    if (!c_.Until("?>", body)) return false;
    static constexpr std::string_view kNames[] = {"version", "encoding",
                                                  "standalone"};
    std::size_t i = 0, next = 0;
    auto skip_space = [&] {
      while (i < body.size() && IsXmlSpace(body[i])) ++i;
    };
    for (;;) {
      const std::size_t before = i;
      skip_space();
      if (i == body.size()) break;
      if (i == before) return c_.Fail();
      const std::size_t name_end = XmlNameEnd(body, i);
      const std::string_view name = body.substr(i, name_end - i);
      while (next < 3 && kNames[next] != name) {
        if (next == 0) return c_.Fail();  // the version first
        ++next;
      }
      if (next == 3) return c_.Fail();
      i = name_end;
      skip_space();
      if (i >= body.size() || body[i] != '=') return c_.Fail();
      ++i;
      skip_space();
      if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
        return c_.Fail();
      const char quote = body[i++];
      const std::size_t close = body.find(quote, i);
      if (close == std::string_view::npos) return c_.Fail();
      const std::string_view value = body.substr(i, close - i);
      i = close + 1;
      if (!IsDeclarationValue(next, value)) return c_.Fail();
      if (next == 0) c_.SetXml11(value == "1.1");
      ++next;
    }
    return next > 0 ? true : c_.Fail();
  }

  // Whether `value` is one of the XML declaration's: its version (0), an
  // encoding's name (1; Chromium takes any), standalone (2).
  static bool IsDeclarationValue(std::size_t which, std::string_view value) {
    switch (which) {
      case 0:
        return value.size() >= 3 && value.starts_with("1.") &&
               std::all_of(value.begin() + 2, value.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
      case 1:
        return true;
      default:
        return value == "yes" || value == "no";
    }
  }

  // Content until the root closes, or, in an entity's text, to its end.
  bool Content() {
    for (;;) {
      if (c_.AtEnd()) return c_.nested() == 0 ? c_.OutOfText() : true;
      const char c = c_.Peek();
      bool ok = true;
      if (c == '<') {
        if (c_.Starts("</")) {
          bool root_closed = false;
          if (!EndTag(root_closed)) return false;
          if (root_closed) return true;
        } else if (c_.AtMisc()) {
          ok = c_.Misc();
        } else if (c_.Starts("<![CDATA[")) {
          c_.Advance(9);
          std::string_view body;
          ok = c_.Until("]]>", body);
        } else if (c_.Starts("<!")) {
          return c_.at() + 9 > c_.text().size() ? c_.OutOfText() : c_.Fail();
        } else {
          bool empty = false;
          ok = StartTag(empty);
        }
      } else if (c == '&') {
        c_.Advance(1);
        ok = ContentReference();
      } else {
        // Character data: no "]]>", no control character (an entity's text
        // may hold one from a reference).
        if (c == ']' && c_.Starts("]]>")) return c_.Fail();
        if (static_cast<unsigned char>(c) < 0x20 && !IsXmlSpace(c))
          return c_.Fail();
        c_.Advance(1);
      }
      if (!ok) return false;
    }
  }

  // An end tag at "</"; `root_closed` when it closes the root.
  bool EndTag(bool& root_closed) {
    c_.Advance(2);
    std::string_view name;
    if (!c_.Name(name)) return false;
    c_.SkipSpace();
    if (!c_.Expect('>')) return false;
    // An entity may close what was open before it, never the root.
    if (name != open_.back().name || (c_.nested() > 0 && open_.size() < 2))
      return c_.Fail();
    // The root's declarations outlive it: nothing after it has a name to
    // look up.
    if (open_.size() == 1) {
      root_closed = true;
      return true;
    }
    bindings_.Unbind(open_.back().declared);
    open_.pop_back();
    reading_.lowest = std::min(reading_.lowest, open_.size());
    return true;
  }

  // An entity reference in content, after '&': its text read as content.
  bool ContentReference() {
    if (c_.Starts("#")) {
      c_.Advance(1);
      std::uint32_t code;
      return c_.CharacterReference(code);
    }
    const std::size_t from = c_.at();
    std::string_view name;
    if (!c_.Name(name) || !c_.Expect(';')) return false;
    if (DocumentType::Predefined(name)) return true;
    c_.MoveTo(from);
    Entity* entity;
    if (!doctype_.GeneralEntity(entity)) return false;
    if (entity->external) return true;
    if (entity->in_use) return c_.Fail();
    if (c_.nested() == 0) references_ = 0;
    if (StandsFor(*entity)) {
      references_ += entity->references;
      return references_ <= kMaxReferences &&
             open_.size() + entity->depth <= kMaxDepth;
    }
    if (++references_ > kMaxReferences) return c_.Fail();
    return ReadEntityContent(*entity);
  }

  // Whether the entity's first reading stands for this one: its prefixes
  // have the namespaces they had then.
  bool StandsFor(const Entity& entity) {
    return entity.known &&
           std::all_of(
               entity.lookups.begin(), entity.lookups.end(),
               [&](const Lookup& l) { return Namespace(l.prefix) == l.uri; });
  }

  // The entity's text read as if it stood in the text, again each time
  // unless this reading stands for the next: no element left open or
  // closed that was not opened in it, a few prefixes of the same
  // namespaces.
  bool ReadEntityContent(Entity& entity) {
    reread_ += entity.text.size();
    if (reread_ > kMaxReread) return c_.Fail();
    const int references = references_;
    const std::size_t base = open_.size();
    EntityReading fresh;
    fresh.deepest = fresh.lowest = base;
    fresh.lookup_base = bindings_.size();
    EntityReading outer = std::exchange(reading_, std::move(fresh));
    entity.in_use = true;
    const bool ok = c_.InText(entity.text, [&] { return Content(); });
    entity.in_use = false;
    if (open_.size() != base || reading_.lowest < base)
      reading_.unbalanced = true;
    if (ok && !reading_.unbalanced && !reading_.lookups_full) {
      entity.known = true;
      entity.references = references_ - references + 1;
      entity.depth = reading_.deepest - base;
      entity.lookups = reading_.lookups;
    }
    // What it found counts for the reading it stands in, and what it looked
    // up outside that reading too.
    EntityReading inner = std::exchange(reading_, std::move(outer));
    reading_.deepest = std::max(reading_.deepest, inner.deepest);
    reading_.lowest = std::min(reading_.lowest, inner.lowest);
    reading_.unbalanced = reading_.unbalanced || inner.unbalanced;
    reading_.lookups_full = reading_.lookups_full || inner.lookups_full;
    for (Lookup& l : inner.lookups)
      if (l.index < reading_.lookup_base) Record(l.prefix, l.uri, l.index);
    return ok;
  }

  // Notes a prefix looked up in an entity's text, declared outside it.
  void Record(std::string_view prefix, std::string_view uri,
              std::size_t index) {
    for (const Lookup& l : reading_.lookups)
      if (l.prefix == prefix) return;
    if (reading_.lookups.size() == kMaxLookups || uri.size() > kMaxLookedUp) {
      reading_.lookups_full = true;
      return;
    }
    reading_.lookups.push_back({prefix, std::string(uri), index});
  }

  // A start tag after '<'; `empty` when it closes itself.
  bool StartTag(bool& empty) {
    c_.Advance(1);
    Tag tag;
    tag.root = !root_seen_;
    tag.declared = bindings_.size();
    if (!c_.Name(tag.name)) return false;
    if (!IsQualifiedName(tag.name)) return c_.Fail();
    names_.clear();
    if (!WrittenAttributes(tag)) return false;
    tag.empty = empty = c_.Starts("/>");
    c_.Advance(empty ? 2 : 1);
    // Browsers show no document nested deeper, an empty element included.
    if (open_.size() >= kMaxDepth) return c_.Fail();
    reading_.deepest = std::max(reading_.deepest, open_.size() + 1);
    if (!DeclaredDefaults(tag) || !Unique(tag)) return false;
    if (tag.root) KeepRoot(tag);
    if (!empty) {
      open_.push_back({tag.name, tag.declared});
    } else if (!tag.root) {
      bindings_.Unbind(tag.declared);
    }
    return true;
  }

  // The attributes written in the tag, up to its end: namespaces declared,
  // the others' names noted, the root's size kept.
  bool WrittenAttributes(Tag& tag) {
    for (;;) {
      const bool spaced = c_.SkipSpace();
      if (c_.AtEnd()) return c_.OutOfText();
      if (c_.Starts("/>") || c_.Starts(">")) return true;
      if (!spaced) return c_.Fail();
      std::string_view attribute;
      if (!c_.Name(attribute)) return false;
      if (!IsQualifiedName(attribute)) return c_.Fail();
      c_.SkipSpace();
      if (!c_.Expect('=')) return false;
      c_.SkipSpace();
      if (c_.AtEnd()) return c_.OutOfText();
      if (c_.Peek() != '"' && c_.Peek() != '\'') return c_.Fail();
      bool ok;
      if (IsNamespaceDeclaration(attribute)) {
        const std::size_t offset = bindings_.uris().size();
        ok = doctype_.AttributeValue(&bindings_.uris(), Keep::kNamespace) &&
             DeclareNamespace(attribute,
                              std::string_view(bindings_.uris()).substr(offset),
                              offset, tag);
      } else {
        if (names_.size() == kMaxAttributes) return c_.Fail();
        names_.push_back(attribute);
        // Of a size written twice only the first is kept: the document
        // fails on the second.
        if (tag.root && IsSizeAttribute(attribute) && !tag.Keeps(attribute)) {
          std::string value;
          ok = doctype_.AttributeValue(&value, Keep::kSize);
          tag.kept.emplace_back(attribute, std::move(value));
        } else {
          ok = doctype_.AttributeValue(nullptr, Keep::kNot);
        }
      }
      if (!ok) return false;
    }
  }

  // The defaults of the document type for attributes not written: they
  // declare prefixes and count among the attributes.
  bool DeclaredDefaults(Tag& tag) {
    const std::vector<AttributeDefault>* defaults =
        doctype_.DefaultsOf(tag.name);
    if (!defaults) return true;
    std::sort(names_.begin(), names_.end());
    const std::size_t written = names_.size();
    for (const AttributeDefault& d : *defaults) {
      const std::string_view prefix = PrefixOf(d.name);
      if (prefix.empty() && d.name != "xmlns" && !tag.root) continue;
      if (!prefix.empty() && ++defaulted_ > kMaxDefaulted) return c_.Fail();
      if (IsNamespaceDeclaration(d.name)) {
        const std::string* uri = doctype_.DefaultValue(d);
        if (!uri || !DeclareNamespace(d.name, *uri, std::nullopt, tag))
          return false;
      } else if (!std::binary_search(names_.begin(), names_.begin() + written,
                                     d.name)) {
        names_.push_back(d.name);
        if (tag.root && IsSizeAttribute(d.name)) {
          const std::string* value = doctype_.DefaultValue(d);
          if (!value) return false;
          tag.kept.emplace_back(d.name, *value);
        }
      }
    }
    return true;
  }

  // A namespace declaration, written or a default: `attribute` is "xmlns"
  // or "xmlns:" and a prefix; a written one's namespace `uri` is the
  // bindings' text from `offset` on, a default's is kept by the document
  // type. The root's first default namespace is kept; a prefix is declared.
  bool DeclareNamespace(std::string_view attribute, std::string_view uri,
                        std::optional<std::size_t> offset, Tag& tag) {
    auto drop = [&] {
      if (offset) bindings_.uris().resize(*offset);
    };
    if (attribute == "xmlns") {
      // The namespaces of XML and of its declarations are no default.
      if (uri == kXmlNamespace || uri == kXmlnsNamespace) return c_.Fail();
      if (tag.root && !tag.default_namespace)
        tag.default_namespace = std::string(uri);
      drop();
      return true;
    }
    const std::string_view local = LocalOf(attribute);
    if (local == "xmlns" || uri.empty()) return c_.Fail();
    // "xml" only for its own namespace, which it always has.
    if (local == "xml") {
      if (uri != kXmlNamespace) return c_.Fail();
      drop();
      return true;
    }
    if (offset)
      bindings_.Declare(local, *offset, tag.declared);
    else
      bindings_.DeclareKept(local, uri, tag.declared);
    return true;
  }

  // Every prefix in use is declared; no attribute comes twice, by its name
  // or by its namespace and local name.
  bool Unique(const Tag& tag) {
    if (!Declared(tag.name)) return c_.Fail();
    qualified_.clear();
    for (std::string_view a : names_) {
      if (!Declared(a)) return c_.Fail();
      if (std::string_view prefix = PrefixOf(a); !prefix.empty())
        qualified_.emplace_back(Namespace(prefix), LocalOf(a));
    }
    std::sort(names_.begin(), names_.end());
    std::sort(qualified_.begin(), qualified_.end());
    if (std::adjacent_find(names_.begin(), names_.end()) != names_.end() ||
        std::adjacent_find(qualified_.begin(), qualified_.end()) !=
            qualified_.end())
      return c_.Fail();
    return true;
  }

  // The root's name, namespace and size attributes.
  void KeepRoot(Tag& tag) {
    root_seen_ = true;
    const std::string_view prefix = PrefixOf(tag.name);
    root_.local_name = LocalOf(tag.name);
    root_.namespace_uri = !prefix.empty() ? std::string(Namespace(prefix))
                          : tag.default_namespace ? *tag.default_namespace
                                                  : std::string();
    for (auto& [attribute, value] : tag.kept)
      root_.attributes.emplace_back(attribute, std::move(value));
  }

  bool Declared(std::string_view qualified) {
    const std::string_view prefix = PrefixOf(qualified);
    return prefix.empty() || !Namespace(prefix).empty();
  }
  std::string_view Namespace(std::string_view prefix) {
    if (prefix == "xml") return kXmlNamespace;
    std::size_t index = 0;
    const std::string_view uri = bindings_.Find(prefix, index);
    if (!uri.empty() && index < reading_.lookup_base)
      Record(prefix, uri, index);
    return uri;
  }

  XmlCursor c_;
  DocumentType doctype_;
  bool cut_;
  bool root_seen_ = false;
  XmlRoot root_;
  std::vector<Open> open_;
  Bindings bindings_;
  // Defaults of the document type applied so far, of the prefixed ones.
  std::size_t defaulted_ = 0;
  // Of the reading of an entity in content from the text of the document:
  // references so far, and bytes read again over the whole document.
  int references_ = 0;
  std::size_t reread_ = 0;
  EntityReading reading_;
  // One start tag's attributes, kept between tags to spare allocations.
  std::vector<std::string_view> names_;
  std::vector<std::pair<std::string_view, std::string_view>> qualified_;
};

}  // namespace

std::optional<XmlRoot> ReadXmlRoot(ByteReader& r) {
  std::optional<XmlText> text = ReadXmlText(r);
  if (!text) return std::nullopt;
  return XmlScanner(text->utf8, text->cut).Scan();
}

const std::string* XmlRoot::Attribute(std::string_view name) const {
  for (const auto& [n, value] : attributes)
    if (n == name) return &value;
  return nullptr;
}

}  // namespace tagclip::imaging
