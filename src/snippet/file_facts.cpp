// File facts taken from a path's text, the kind test and the size text
// (portable).
#include "snippet/file_facts.h"

#include <algorithm>

namespace tagclip::snippet {

std::string PathFileName(std::string_view path, const PathRules& rules) {
  std::size_t i = text::LastSeparator(path, rules.separators, rules.code_page);
  return std::string(path.substr(i));
}

std::string PathFolder(std::string_view path, const PathRules& rules) {
  std::size_t i = text::LastSeparator(path, rules.separators, rules.code_page);
  // The separator between folder and name is dropped, unless it is the one
  // that makes a root ("D:\", "\", "/") or follows another separator.
  if (i > 1 && path[i - 1] == rules.folder_separator() &&
      text::LastSeparator(path.substr(0, i - 1), rules.separators,
                          rules.code_page) != i - 1) {
    return std::string(path.substr(0, i - 1));
  }
  return std::string(path.substr(0, i));
}

std::string PathExtension(std::string_view path, const PathRules& rules) {
  std::string set(rules.separators);
  set += '.';
  std::size_t j = text::LastSeparator(path, set, rules.code_page);
  if (j > 0 && path[j - 1] == '.') return std::string(path.substr(j - 1));
  return std::string();
}

FileKind FindKind(std::string_view extension, std::string_view href_extensions,
                  std::string_view img_extensions, const text::CodePage& cp) {
  if (extension.empty()) return FileKind::kNone;
  std::string ext = text::LowerCaseAscii(extension, cp);
  if (href_extensions.find(ext) != std::string_view::npos)
    return FileKind::kHref;
  if (img_extensions.find(ext) != std::string_view::npos) return FileKind::kImg;
  return FileKind::kNone;
}

std::string FormatByteCount(std::optional<std::uint64_t> count,
                            char group_separator) {
  if (!count) return std::string();
  std::string digits = std::to_string(*count);
  if (group_separator == '\0') return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += group_separator;
    out += digits[i];
  }
  return out;
}

FileFacts TakeFileFacts(std::string_view path,
                        std::optional<std::uint64_t> size,
                        const PathRules& rules, char group_separator) {
  FileFacts facts;
  facts.name = PathFileName(path, rules);
  std::string folder = PathFolder(path, rules);
  facts.dir1 = PathFileName(folder, rules);
  folder = PathFolder(folder, rules);
  facts.dir2 = PathFileName(folder, rules);
  facts.size = FormatByteCount(size, group_separator);
  return facts;
}

}  // namespace tagclip::snippet
