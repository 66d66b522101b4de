// The bounds of the XML reader, each with its reason, in one place
// (portable).
#pragma once

#include <cstddef>

namespace tagclip::imaging::xml_limits {

// What Chromium 156 takes, found by showing crafted documents in an image:
// - Elements open at once, the root among them: 5000.
inline constexpr std::size_t kMaxDepth = 5000;
// - Attributes written on one element, namespace declarations not
//   counted: 65,536; one more and it shows nothing.
inline constexpr std::size_t kMaxAttributes = 65536;
// - A reference to an entity in content may lead to 10 references in all,
//   itself and those in the entities' texts, however short they are; the
//   eleventh stops the document (so billion laughs is refused early). An
//   entity without references inside may be used any number of times (20
//   MB of text from 20,000 references shown, 200 million elements from
//   200,000 not done in two minutes).
inline constexpr int kMaxReferences = 10;
// - In an attribute value an entity's text is taken as it is, once: the
//   references in it are left unread, so an attribute never amplifies
//   beyond the one level (30 MB of attribute text from references shown).
// - A parameter entity may be read any number of times (10 MB of comments
//   from 100 references shown).

// Bounds of this reader's own, far beyond what documents use, so that any
// document is read in a few hundredths of a second and a few MiB:
// - the bytes of entity texts declared (beyond them, no document);
inline constexpr std::size_t kMaxDeclared = 4 << 20;
// - the bytes of the namespaces in scope, and those of the attribute-list
//   defaults' values read (beyond them, no document);
inline constexpr std::size_t kMaxKept = 4 << 20;
// - the bytes of a size attribute's value (beyond them, no size);
inline constexpr std::size_t kMaxSize = 64 << 10;
// - the prefixes, and the bytes of a namespace, that an entity's first
//   reading in content keeps to stand for the next ones (beyond them, the
//   reading stands for none);
inline constexpr std::size_t kMaxLookups = 8;
inline constexpr std::size_t kMaxLookedUp = 256;
// - the bytes of entity texts read again where a first reading cannot stand
//   for them (beyond them, no document);
inline constexpr std::size_t kMaxReread = 1 << 20;
// - defaults of the document type applied to elements, in all, of the
//   prefixed ones (a prefix declared, or a prefixed attribute; beyond them,
//   no document).
inline constexpr std::size_t kMaxDefaulted = 1 << 14;

// What the reader holds, and where each is bounded, so that no expanded
// value is kept once per element, per repetition or per declaration:
// - the document's text: the read budget (ReadXmlText);
// - entity texts: kMaxDeclared in all (DocumentType::EntityDeclaration);
// - attribute-list defaults: their literals alone, views of the texts
//   above; a value is read when an element first needs it, once per
//   literal, kMaxKept in all (DocumentType::DefaultValue);
// - namespaces in scope: the written ones' text, kMaxKept; a defaulted one
//   is a view of its default's value (Bindings::DeclareKept);
// - the root's sizes: the first of each name, kMaxSize each; one written
//   again is read, not kept, and fails the document
//   (XmlScanner::WrittenAttributes);
// - elements open: a view of the name and a count each, kMaxDepth;
// - a start tag's attribute names: kMaxAttributes;
// - an entity's first reading in content: kMaxLookups prefixes with
//   kMaxLookedUp bytes of namespace each.

}  // namespace tagclip::imaging::xml_limits
