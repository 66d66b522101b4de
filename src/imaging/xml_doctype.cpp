// The document type of an XML document: entities, attribute-list defaults
// and attribute values (portable).
#include "imaging/xml_doctype.h"

#include <algorithm>
#include <utility>

#include "imaging/xml_limits.h"
#include "text/utf8.h"

namespace tagclip::imaging {

using namespace xml_limits;

bool IsSizeAttribute(std::string_view name) {
  return name == "width" || name == "height" || name == "viewBox";
}

bool DocumentType::Read() {
  // Chromium takes the name right after the keyword too.
  c_.Advance(9);
  c_.SkipSpace();
  std::string_view name;
  if (!c_.Name(name)) return false;
  // Chromium takes no internal subset right after the name.
  if (!c_.SkipSpace() && c_.Starts("[")) return c_.Fail();
  if (c_.Starts("SYSTEM") || c_.Starts("PUBLIC")) {
    if (!ExternalId()) return false;
    c_.SkipSpace();
  }
  if (c_.AtEnd()) return c_.OutOfText();
  if (c_.Peek() == '[') {
    c_.Advance(1);
    if (!Subset()) return false;
    c_.SkipSpace();
    KeepFirstDefaults();
  }
  return c_.Expect('>');
}

// Of an attribute's defaults the first counts.
void DocumentType::KeepFirstDefaults() {
  auto by_name = [](const AttributeDefault& a, const AttributeDefault& b) {
    return a.name < b.name;
  };
  auto same_name = [](const AttributeDefault& a, const AttributeDefault& b) {
    return a.name == b.name;
  };
  for (auto& [element, list] : defaults_) {
    std::stable_sort(list.begin(), list.end(), by_name);
    list.erase(std::unique(list.begin(), list.end(), same_name), list.end());
  }
}

const std::vector<AttributeDefault>* DocumentType::DefaultsOf(
    std::string_view element) const {
  if (defaults_.empty()) return nullptr;
  auto it = defaults_.find(element);
  return it == defaults_.end() ? nullptr : &it->second;
}

const std::string* DocumentType::DefaultValue(const AttributeDefault& d) {
  auto [it, added] = default_values_.try_emplace(d.literal);
  if (!added) return &it->second;
  std::string& value = it->second;
  if (!c_.InText(d.literal, [&] {
        return AttributeValue(&value, Keep::kSize, /*lt=*/true);
      }))
    return nullptr;
  default_value_bytes_ += value.size();
  return default_value_bytes_ <= kMaxKept ? &value : nullptr;
}

// An external identifier after SYSTEM or PUBLIC, the keyword included.
bool DocumentType::ExternalId() {
  const bool is_public = c_.Starts("PUBLIC");
  c_.Advance(6);
  std::string_view body;
  if (is_public) {
    c_.SkipSpace();
    if (!c_.Literal(body)) return false;
    if (!std::all_of(body.begin(), body.end(), IsPublicIdChar))
      return c_.Fail();
  }
  c_.SkipSpace();
  // Chromium lets control characters pass in the system literal.
  const std::size_t from = c_.at();
  if (!c_.Literal(body)) return false;
  c_.LetControlsPass(from);
  return true;
}

// The internal subset up to its ']', or a parameter entity's text in it.
bool DocumentType::Subset() {
  for (;;) {
    c_.SkipSpace();
    if (c_.AtEnd()) return c_.nested() > 0 ? true : c_.OutOfText();
    if (c_.Peek() == ']') {
      if (c_.nested() > 0) return c_.Fail();
      c_.Advance(1);
      return true;
    }
    bool ok;
    const std::size_t from = c_.at();
    if (c_.Starts("<!--")) {
      // Chromium lets control characters pass in these comments, and in
      // the declarations of elements and notations.
      ok = c_.Misc();
      c_.LetControlsPass(from);
    } else if (c_.AtMisc()) {
      ok = c_.Misc();
    } else if (c_.StartsKeyword("<!ENTITY")) {
      ok = EntityDeclaration();
    } else if (c_.StartsKeyword("<!ATTLIST")) {
      ok = AttributeListDeclaration();
    } else if (c_.StartsKeyword("<!ELEMENT") ||
               c_.StartsKeyword("<!NOTATION")) {
      ok = c_.SkipDeclaration();
      c_.LetControlsPass(from);
    } else if (c_.Peek() == '%') {
      ok = ParameterEntityInSubset();
    } else {
      ok = c_.Fail();
    }
    if (!ok) return false;
  }
}

// A parameter entity's reference between declarations, at '%': its text
// read as declarations, once; read again, they would change nothing, since
// the first of each name counts.
bool DocumentType::ParameterEntityInSubset() {
  c_.Advance(1);
  Entity* entity;
  if (!EntityName(parameter_entities_, entity)) return false;
  if (entity->external || entity->known) return true;
  if (entity->in_use) return c_.Fail();
  entity->in_use = true;
  const bool ok = c_.InText(entity->text, [&] { return Subset(); });
  entity->in_use = false;
  if (ok) entity->known = true;
  return ok;
}

// A name and ';' after '&' or '%', declared in `entities`.
bool DocumentType::EntityName(Entities& entities, Entity*& entity) {
  std::string_view name;
  if (!c_.Name(name) || !c_.Expect(';')) return false;
  auto it = entities.find(name);
  if (it == entities.end()) return c_.Fail();
  entity = &it->second;
  return true;
}

// <!ENTITY [%] name, a literal or an external identifier, up to '>'.
bool DocumentType::EntityDeclaration() {
  c_.Advance(8);
  c_.SkipSpace();
  const bool parameter = !c_.AtEnd() && c_.Peek() == '%';
  if (parameter) {
    c_.Advance(1);
    if (!c_.RequireSpace()) return false;
  }
  std::string_view name;
  if (!c_.Name(name) || !c_.RequireSpace()) return false;
  if (c_.AtEnd()) return c_.OutOfText();
  Entity entity;
  if (c_.Peek() == '"' || c_.Peek() == '\'') {
    if (!EntityValue(entity.text)) return false;
  } else if (c_.Starts("SYSTEM") || c_.Starts("PUBLIC")) {
    if (!ExternalId()) return false;
    entity.external = true;
  } else {
    return c_.Fail();
  }
  declared_bytes_ += entity.text.size();
  if (declared_bytes_ > kMaxDeclared) return c_.Fail();
  // The first declaration of a name counts.
  (parameter ? parameter_entities_ : entities_)
      .emplace(name, std::move(entity));
  // Whatever follows the value, up to the end outside quotes; Chromium lets
  // control characters pass there.
  const std::size_t after = c_.at();
  if (!c_.SkipToDeclarationEnd()) return false;
  c_.LetControlsPass(after);
  return true;
}

// An entity's literal value: character references and parameter entities
// replaced; references to general entities kept as they are.
bool DocumentType::EntityValue(std::string& out) {
  const char quote = c_.Peek();
  c_.Advance(1);
  for (;;) {
    if (c_.AtEnd()) return c_.OutOfText();
    const char c = c_.Peek();
    if (c == quote) break;
    if (c_.Starts("&#")) {
      c_.Advance(2);
      std::uint32_t code;
      if (!c_.CharacterReference(code)) return false;
      text::AppendCodePoint(out, code);
    } else if (c == '%') {
      c_.Advance(1);
      Entity* entity;
      if (!EntityName(parameter_entities_, entity)) return false;
      out += entity->text;
      if (out.size() > kMaxDeclared) return c_.Fail();
    } else {
      out += c;
      c_.Advance(1);
    }
  }
  c_.Advance(1);
  return true;
}

// <!ATTLIST element, then for each attribute its name and definition. As
// Chromium takes it: the element's name may begin with any character of a
// name, the declaration may have none; the element's name and each
// attribute's are followed by a blank (or, the element's, by the end); an
// attribute's name must stand where one may.
bool DocumentType::AttributeListDeclaration() {
  c_.Advance(9);
  c_.SkipSpace();
  if (c_.AtEnd()) return c_.OutOfText();
  if (c_.Peek() == '>') {
    c_.Advance(1);
    return true;
  }
  std::string_view element;
  if (!c_.NameChars(element)) return false;
  if (!c_.Starts(">") && !c_.RequireSpace()) return false;
  for (;;) {
    c_.SkipSpace();
    if (c_.AtEnd()) return c_.OutOfText();
    if (c_.Peek() == '>') {
      c_.Advance(1);
      return true;
    }
    std::string_view attribute;
    if (!c_.Name(attribute) || !c_.RequireSpace() ||
        !AttributeDefinition(element, attribute))
      return false;
  }
}

// An attribute's type and default, after its name and a blank, up to the
// default or the declaration's end. Taken as leniently as Chromium takes
// it: what stands before the default is passed over; the default is a
// literal, or a keyword after '#' followed by a blank or the end, "#FIXED"
// by a literal. The literals of the attributes that can change what is
// shown are kept.
bool DocumentType::AttributeDefinition(std::string_view element,
                                       std::string_view attribute) {
  // Chromium lets control characters pass before the default, not '<'.
  const std::size_t from = c_.at();
  for (;;) {
    c_.SkipSpace();
    if (c_.AtEnd()) return c_.OutOfText();
    const char c = c_.Peek();
    if (c == '<') return c_.Fail();
    if (c == '>' || c == '"' || c == '\'' || c == '#') c_.LetControlsPass(from);
    if (c == '>') return true;
    if (c == '"' || c == '\'') {
      // Only the literal is kept: its value is read when an element needs
      // it, so that defaults of elements that never occur cost nothing.
      const std::size_t from = c_.at();
      if (!AttributeValue(nullptr, Keep::kNot, true)) return false;
      // Of the others only a prefixed one can change what is shown: its
      // prefix must be declared, its namespace and name unique.
      if (IsSizeAttribute(attribute) || !PrefixOf(attribute).empty() ||
          attribute == "xmlns")
        defaults_[element].push_back(
            {attribute, c_.text().substr(from, c_.at() - from)});
      return true;
    }
    if (c == '#') {
      c_.Advance(1);
      std::string_view keyword;
      if (!c_.Name(keyword)) return false;
      if (c_.AtEnd()) return c_.OutOfText();
      if (c_.Peek() != '>' && !IsXmlSpace(c_.Peek())) return c_.Fail();
      if (keyword != "FIXED") return true;
    } else if (XmlNameEnd(c_.text(), c_.at()) > c_.at()) {
      std::string_view name;
      if (!c_.Name(name)) return false;
    } else {
      c_.Advance(1);
    }
  }
}

bool DocumentType::AttributeValue(std::string* out, Keep keep, bool lt) {
  if (keep == Keep::kNot) out = nullptr;
  bool spoilt = false;
  auto put = [&](std::string_view text) {
    if (!out || spoilt) return true;
    out->append(text);
    if (out->size() <= (keep == Keep::kSize ? kMaxSize : kMaxKept)) return true;
    if (keep == Keep::kNamespace) return c_.Fail();
    *out = "!";
    spoilt = true;
    return true;
  };
  const char quote = c_.Peek();
  c_.Advance(1);
  for (;;) {
    if (c_.AtEnd()) return c_.OutOfText();
    const char c = c_.Peek();
    if (c == quote) break;
    // Chromium takes "</" in a value as it is.
    if (c == '<' && !lt && !c_.Starts("</")) return c_.Fail();
    bool ok = true;
    if (c == '&') {
      c_.Advance(1);
      if (c_.Starts("#")) {
        c_.Advance(1);
        std::uint32_t code;
        if (!c_.CharacterReference(code)) return false;
        std::string character;
        text::AppendCodePoint(character, code);
        ok = put(character);
      } else {
        std::string_view text;
        if (!AttributeReference(text)) return false;
        ok = put(text);
      }
    } else {
      const char character = IsXmlSpace(c) ? ' ' : c;
      ok = put(std::string_view(&character, 1));
      c_.Advance(1);
    }
    if (!ok) return false;
  }
  c_.Advance(1);
  return true;
}

std::optional<std::string_view> DocumentType::Predefined(
    std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kPredefined[] =
      {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}};
  for (const auto& [n, text] : kPredefined)
    if (n == name) return text;
  return std::nullopt;
}

// An entity reference in an attribute value, after '&': its text, as it is.
bool DocumentType::AttributeReference(std::string_view& text) {
  const std::size_t from = c_.at();
  std::string_view name;
  if (!c_.Name(name) || !c_.Expect(';')) return false;
  if (std::optional<std::string_view> predefined = Predefined(name)) {
    text = *predefined;
    return true;
  }
  c_.MoveTo(from);
  Entity* entity;
  if (!GeneralEntity(entity)) return false;
  text = entity->external ? std::string_view() : entity->text;
  return true;
}

}  // namespace tagclip::imaging
