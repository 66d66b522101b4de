// Paths from a site's root (portable).
#include "snippet/site_path.h"

namespace tagclip::snippet {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A path's names and where each begins, split at every separator that is
// no second byte of a double-byte character (on Windows "/" too, which the
// system reads as "\").
struct Names {
  std::vector<std::string_view> names;
  // Whether the path began with two separators (a network path).
  bool network = false;
};

bool IsSeparator(char c, const SiteRules& rules) {
  return rules.path.separators.find(c) != std::string_view::npos ||
         (rules.windows_names && c == '/');
}

// The path with the long-path prefix taken off: "\\?\UNC\server\share" as
// "\\server\share", "\\?\C:\a" as "C:\a".
std::string Plain(std::string_view path, const SiteRules& rules) {
  if (!rules.windows_names) return std::string(path);
  std::string head(path.substr(0, 8));
  text::UpperCaseAscii(head);
  if (head == "\\\\?\\UNC\\") {
    std::string plain(1, '\\');
    plain.append(path.substr(7));
    return plain;
  }
  if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\"))
    return std::string(path.substr(4));
  return std::string(path);
}

// Where the separators that count as such stand in `path`.
std::vector<bool> Separators(std::string_view path, const SiteRules& rules) {
  std::vector<bool> second = text::SecondBytes(path, rules.path.code_page);
  std::vector<bool> at(path.size());
  for (std::size_t i = 0; i < path.size(); ++i)
    at[i] = !second[i] && IsSeparator(path[i], rules);
  return at;
}

// The URL path of the names of `rest`, each after a "/".
void AppendNames(std::string_view rest, const SiteRules& rules,
                 std::string& out) {
  const std::vector<bool> separator = Separators(rest, rules);
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !separator[i]) continue;
    if (i > begin) {
      out += '/';
      AppendUrlSegment(rest.substr(begin, i - begin), rules.path.code_page, out,
                       rules.url_keeps);
    }
    begin = i + 1;
  }
}

}  // namespace

std::vector<std::string> SplitRoots(std::string_view list,
                                    const text::CodePage& cp) {
  std::vector<std::string> roots;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= list.size();) {
    if (i < list.size() && list[i] != ';') {
      i = text::NextChar(list, i, cp);
      continue;
    }
    std::string_view root = Trim(list.substr(begin, i - begin));
    if (!root.empty()) roots.emplace_back(root);
    begin = ++i;
  }
  return roots;
}

bool IsAbsolute(std::string_view path, const SiteRules& rules) {
  if (path.empty()) return false;
  if (IsSeparator(path[0], rules)) return true;
  // "C:" with or without a separator after it: not from the settings' folder.
  return rules.windows_names && path.size() >= 2 && path[1] == ':';
}

std::optional<std::string> PathBelowRoots(std::string_view full_path,
                                          std::span<const std::string> roots,
                                          const SiteRules& rules) {
  const std::string path = Plain(full_path, rules);
  std::string folded = path;
  if (rules.windows_names && rules.upper_case) rules.upper_case(folded);
  const std::vector<bool> separator = Separators(path, rules);
  std::optional<std::size_t> deepest;  // where the path below it begins
  for (const std::string& given : roots) {
    std::string root = Plain(given, rules);
    if (rules.windows_names && rules.upper_case) rules.upper_case(root);
    // A root's own separators at its end ("C:\", "/site/") do not count.
    std::size_t length = root.size();
    const std::vector<bool> root_separator = Separators(root, rules);
    while (length > 0 && root_separator[length - 1]) --length;
    if (length >= folded.size() ||
        folded.compare(0, length, root, 0, length) != 0 || !separator[length])
      continue;
    // The root must end where one of its names ends in the path too.
    if (length > 0 && separator[length - 1]) continue;
    if (!deepest || length + 1 > *deepest) deepest = length + 1;
  }
  if (!deepest) return std::nullopt;
  std::string out;
  AppendNames(std::string_view(path).substr(*deepest), rules, out);
  if (out.empty()) out.push_back('/');
  return out;
}

std::string FileUrl(std::string_view full_path, const SiteRules& rules) {
  const std::string path = Plain(full_path, rules);
  const std::vector<bool> separator = Separators(path, rules);
  std::string out = "file://";
  std::string_view rest = path;
  if (path.size() >= 2 && separator[0] && separator[1]) {
    // A network path: its server is the URL's host.
    rest.remove_prefix(2);
    std::size_t end = 0;
    while (end < rest.size() && !separator[end + 2]) ++end;
    AppendUrlSegment(rest.substr(0, end), rules.path.code_page, out,
                     rules.url_keeps);
    rest.remove_prefix(end);
  } else if (rules.windows_names && path.size() >= 2 && path[1] == ':') {
    // The drive stays as it is: its colon is no scheme's.
    out += '/';
    out.append(path, 0, 2);
    rest.remove_prefix(2);
  }
  const std::size_t names = out.size();
  AppendNames(rest, rules, out);
  if (out.size() == names) out += '/';  // a root's own URL
  return out;
}

}  // namespace tagclip::snippet
