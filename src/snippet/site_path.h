// A file's place in a web site: its path from the site's root folder as a
// URL path, or its file: URL when no root holds it (portable).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "snippet/file_facts.h"
#include "snippet/page_text.h"
#include "snippet/template.h"

namespace tagclip::snippet {

// How the system names files, for telling which root holds a path.
struct SiteRules {
  PathRules path;
  // Windows: names match without regard to letter case (by `upper_case`),
  // and "\\?\C:\..." and "\\?\UNC\server\..." name what "C:\..." and
  // "\\server\..." name.
  bool windows_names = false;
  UpperCase upper_case;
  // As for the URL forms of a template (TemplateRules).
  KeepsCharacter url_keeps;
};

// The folders of a "Root=" list: split at ";", blanks around each dropped,
// empty ones left out.
std::vector<std::string> SplitRoots(std::string_view list,
                                    const text::CodePage& cp);

// Whether `path` names a place without a working folder: it begins with a
// separator (Windows: also "/" or a drive letter and colon).
bool IsAbsolute(std::string_view path, const SiteRules& rules);

// "/img/a.png": the path of `full_path` below the deepest of `roots` (full
// paths) that holds it, each name encoded as #NAME_URL# encodes it and
// joined by "/". A root holds only what lies below it at a folder boundary
// ("site" does not hold "sitemap/a.png"). None when no root holds it.
std::optional<std::string> PathBelowRoots(std::string_view full_path,
                                          std::span<const std::string> roots,
                                          const SiteRules& rules);

// The file: URL of a full path, its names encoded the same way:
// "file:///C:/a/b.png", "file://server/share/b.png", "file:///home/b.png".
std::string FileUrl(std::string_view full_path, const SiteRules& rules);

}  // namespace tagclip::snippet
