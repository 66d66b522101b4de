// The document type of an XML document: its entities, the defaults of its
// attribute lists, and attribute values read with the references they
// declare (portable).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/xml_bindings.h"
#include "imaging/xml_cursor.h"

namespace tagclip::imaging {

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
  // After a first reading that stands for every next one: for a parameter
  // entity, any; for a general entity in content, one where the same
  // prefixes have the same namespaces. Of the latter the references it led
  // to, itself included, the elements it nests, the prefixes it looked up.
  bool known = false;
  int references = 0;
  std::size_t depth = 0;
  std::vector<Lookup> lookups;
};
using Entities = NameMap<Entity>;

// An attribute's default of the document type: its literal as written,
// quotes included, in the text it was declared in.
struct AttributeDefault {
  std::string_view name;
  std::string_view literal;
};

// How an attribute value is kept.
enum class Keep {
  kNot,
  // Appended to the namespaces' text, whose length is bounded.
  kNamespace,
  // A size: beyond its bound, a value that is no length and no viewBox.
  kSize,
};

// Whether the attribute `name` makes the picture's size.
bool IsSizeAttribute(std::string_view name);

class DocumentType {
 public:
  explicit DocumentType(XmlCursor& cursor) : c_(cursor) {}

  // The document type declaration at "<!DOCTYPE": its name, an external
  // id, an internal subset.
  bool Read();

  // An entity reference after '&': the general entity it names.
  bool GeneralEntity(Entity*& entity) { return EntityName(entities_, entity); }
  // The text of a predefined entity.
  static std::optional<std::string_view> Predefined(std::string_view name);

  // An attribute value at its quote, its references replaced, appended to
  // `out` as `keep` says; with `lt`, '<' is taken as a character (a
  // default's).
  bool AttributeValue(std::string* out, Keep keep, bool lt = false);

  // The defaults of `element`'s attributes, by name, the first of each;
  // none when it has none.
  const std::vector<AttributeDefault>* DefaultsOf(
      std::string_view element) const;
  // The value of a default, its references replaced, as a size is kept;
  // read when an element first needs it and kept for every next one of the
  // same literal. None when the values kept would pass their bound.
  const std::string* DefaultValue(const AttributeDefault& d);

 private:
  bool ExternalId();
  bool Subset();
  bool ParameterEntityInSubset();
  bool EntityName(Entities& entities, Entity*& entity);
  bool EntityDeclaration();
  bool EntityValue(std::string& out);
  bool AttributeListDeclaration();
  bool AttributeDefinition(std::string_view element,
                           std::string_view attribute);
  bool AttributeReference(std::string_view& text);
  void KeepFirstDefaults();

  XmlCursor& c_;
  Entities entities_;
  Entities parameter_entities_;
  std::size_t declared_bytes_ = 0;
  // The attributes' defaults, by element name; the values read of them,
  // by literal, and their bytes.
  NameMap<std::vector<AttributeDefault>> defaults_;
  NameMap<std::string> default_values_;
  std::size_t default_value_bytes_ = 0;
};

}  // namespace tagclip::imaging
