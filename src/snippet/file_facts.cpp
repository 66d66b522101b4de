// File facts taken from a path's text, the kind test and the size text
// (portable).
#include "snippet/file_facts.h"

#include <algorithm>
#include <iterator>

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
  const std::string_view lists[] = {href_extensions, img_extensions};
  const std::optional<std::size_t> found = FindKind(extension, lists, cp);
  if (!found) return FileKind::kNone;
  return *found == 0 ? FileKind::kHref : FileKind::kImg;
}

std::optional<std::size_t> FindKind(std::string_view extension,
                                    std::span<const std::string_view> lists,
                                    const text::CodePage& cp) {
  // A name ending in a dot has an extension of "." alone, which occurs in
  // every list; it names no kind, any more than no extension does.
  if (extension.size() <= 1) return std::nullopt;
  const std::string ext = text::LowerCaseAscii(extension, cp);
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (lists[i].find(ext) != std::string_view::npos) return i;
  return std::nullopt;
}

std::string FormatByteCount(std::optional<std::uint64_t> count,
                            std::string_view group_separator) {
  if (!count) return std::string();
  std::string digits = std::to_string(*count);
  if (group_separator.empty()) return digits;
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * group_separator.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += group_separator;
    out += digits[i];
  }
  return out;
}

namespace {

// `count` divided by `unit`, rounded to the nearest, half up, without
// overflow for any count.
std::uint64_t DivideRounded(std::uint64_t count, std::uint64_t unit) {
  std::uint64_t rest = count % unit;
  return count / unit + (rest >= unit - rest ? 1 : 0);
}

}  // namespace

std::string FormatReadableSize(std::optional<std::uint64_t> count,
                               std::string_view decimal_separator) {
  if (!count) return std::string();
  if (*count < 1000)
    return std::to_string(*count) + (*count == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  std::uint64_t unit = 1000;
  for (std::size_t u = 0;; ++u, unit *= 1000) {
    const bool last = u + 1 == std::size(kUnits);
    std::uint64_t tenths = DivideRounded(*count, unit / 10);
    if (tenths < 100) {
      std::string out = std::to_string(tenths / 10);
      out.append(decimal_separator);
      out += static_cast<char>('0' + tenths % 10);
      return out + " " + kUnits[u];
    }
    // Rounded up to a thousand of this unit, it is one of the next.
    std::uint64_t whole = DivideRounded(*count, unit);
    if (whole < 1000 || last) return std::to_string(whole) + " " + kUnits[u];
  }
}

std::string FormatDuration(std::optional<double> seconds) {
  // Up to a hundred years: a longer length is no video's, and its whole
  // seconds would not fit the count.
  if (!seconds || !(*seconds >= 0 && *seconds < 3.2e9)) return std::string();
  const auto whole = static_cast<std::uint64_t>(*seconds);
  const std::uint64_t hours = whole / 3600, minutes = whole / 60 % 60,
                      rest = whole % 60;
  auto two = [](std::uint64_t n) {
    return std::string(1, static_cast<char>('0' + n / 10)) +
           static_cast<char>('0' + n % 10);
  };
  if (hours == 0) return std::to_string(minutes) + ":" + two(rest);
  return std::to_string(hours) + ":" + two(minutes) + ":" + two(rest);
}

FileFacts TakeFileFacts(std::string_view path,
                        std::optional<std::uint64_t> size,
                        const PathRules& rules,
                        std::string_view group_separator) {
  FileFacts facts;
  facts.name = PathFileName(path, rules);
  // The name holds no separator: its extension begins at its last dot.
  const std::size_t dot = text::LastSeparator(facts.name, ".", rules.code_page);
  if (dot > 0)
    facts.name_without_extension = facts.name.substr(0, dot - 1);
  else
    facts.name_without_extension = facts.name;
  std::string folder = PathFolder(path, rules);
  facts.dir1 = PathFileName(folder, rules);
  folder = PathFolder(folder, rules);
  facts.dir2 = PathFileName(folder, rules);
  facts.size = FormatByteCount(size, group_separator);
  facts.bytes = size;
  return facts;
}

}  // namespace tagclip::snippet
