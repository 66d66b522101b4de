// The root element of an XML document, read from a picture file within the
// read budget, and a check that the document is well-formed XML with
// namespaces (portable).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/byte_reader.h"

namespace tagclip::imaging {

struct XmlRoot {
  std::string local_name;
  std::string namespace_uri;  // empty for none
  // Its width, height and viewBox, written or given by the document type,
  // their references replaced.
  std::vector<std::pair<std::string, std::string>> attributes;

  // The value of the attribute `name`; none when it is missing.
  const std::string* Attribute(std::string_view name) const;
};

// The root of the document the file holds, in UTF-8 or in UTF-16 with a
// byte-order mark; nothing when it is not such text, or not well-formed XML
// as far as the read budget reaches (as browsers judge it: no document is
// shown that has one fault anywhere).
std::optional<XmlRoot> ReadXmlRoot(ByteReader& r);

}  // namespace tagclip::imaging
