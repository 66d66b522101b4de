// The text of a profile (INI) file, read and edited in memory (portable).
#include "base/profile_text.h"

#include "text/utf8.h"

namespace tagclip::base {
namespace {

// The blanks of the Windows profile functions: tab to CR, the DOS end-of-file
// mark and the space; none is ever the second byte of a double-byte character.
constexpr std::string_view kBlanks = "\t\n\v\f\r\x1A ";

std::string_view Trim(std::string_view s) {
  std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

}  // namespace

ProfileText::ProfileText(std::string_view bytes,
                         const text::CodePage& code_page)
    : code_page_(code_page) {
  // A line ends at CR LF, LF or a lone CR, as the Windows profile functions
  // read it; neither byte is ever the second byte of a double-byte character.
  while (!bytes.empty()) {
    Line line;
    std::size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      line.content = std::string(bytes);
      bytes = {};
    } else {
      std::size_t after =
          bytes.substr(end).starts_with("\r\n") ? end + 2 : end + 1;
      line.content = std::string(bytes.substr(0, end));
      line.end = std::string(bytes.substr(end, after - end));
      bytes.remove_prefix(after);
    }
    if (line_end_.empty()) line_end_ = line.end;
    lines_.push_back(std::move(line));
  }
  if (line_end_.empty()) line_end_.push_back('\n');
}

std::optional<std::string_view> ProfileText::SectionName(
    std::size_t line) const {
  std::string_view s = lines_[line].content;
  // An editor's byte-order mark before the first line is no part of it.
  if (line == 0 && text::StartsWithBom(s))
    s.remove_prefix(text::kUtf8Bom.size());
  s = Trim(s);
  if (s.empty() || s[0] != '[') return std::nullopt;
  // The "]" is looked for by characters: a double-byte name may hold its
  // code as a second byte.
  for (std::size_t i = 1; i < s.size(); i = text::NextChar(s, i, code_page_))
    if (s[i] == ']') return Trim(s.substr(1, i - 1));
  return std::nullopt;
}

std::optional<ProfileText::Entry> ProfileText::EntryAt(std::size_t line) const {
  std::string_view s = lines_[line].content;
  // An editor's byte-order mark before the first line is no part of it.
  if (line == 0 && text::StartsWithBom(s))
    s.remove_prefix(text::kUtf8Bom.size());
  s = Trim(s);
  if (s.empty() || s[0] == ';' || SectionName(line)) return std::nullopt;
  // "=" is never the second byte of a double-byte character.
  std::size_t equals = s.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{Trim(s.substr(0, equals)), Trim(s.substr(equals + 1))};
}

bool ProfileText::SameName(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  std::vector<bool> second = text::SecondBytes(a, code_page_);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (second[i] ? a[i] != b[i] : FoldAscii(a[i]) != FoldAscii(b[i]))
      return false;
  }
  return true;
}

std::optional<std::pair<std::size_t, std::size_t>> ProfileText::FindSection(
    std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::optional<std::string_view> name = SectionName(i);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !SectionName(end)) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<std::string> ProfileText::Get(std::string_view section,
                                            std::string_view key) const {
  auto range = FindSection(section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->first; i < range->second; ++i) {
    std::optional<Entry> entry = EntryAt(i);
    if (entry && SameName(entry->key, key)) return std::string(entry->value);
  }
  return std::nullopt;
}

void ProfileText::Set(std::string_view section, std::string_view key,
                      std::string_view value) {
  auto range = FindSection(section);
  if (range) {
    for (std::size_t i = range->first; i < range->second; ++i) {
      std::optional<Entry> entry = EntryAt(i);
      if (!entry || !SameName(entry->key, key)) continue;
      // The key keeps the spelling the file gives it.
      std::string content(entry->key);
      content.append("=").append(value);
      lines_[i].content = std::move(content);
      return;
    }
  }

  std::size_t at = lines_.size();
  if (range) {
    // After the section's last line that is not blank, so that blank lines
    // before the next section stay there.
    at = range->second;
    while (at > range->first && Trim(lines_[at - 1].content).empty()) --at;
  }
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = line_end_;
  // Added lines end as the line before them: a lone CR before a line that
  // begins with LF would join it into one line end.
  const std::string end = at > 0 ? lines_[at - 1].end : line_end_;
  std::vector<Line> added;
  if (!range) {
    std::string header = "[";
    header.append(section).append("]");
    added.push_back({std::move(header), end});
  }
  std::string entry(key);
  entry.append("=").append(value);
  added.push_back({std::move(entry), end});
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(),
                added.end());
}

std::vector<std::string> ProfileText::SectionNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::optional<std::string_view> name = SectionName(i);
    if (!name) continue;
    bool known = false;
    for (const std::string& seen : names)
      known = known || SameName(seen, *name);
    if (!known) names.emplace_back(*name);
  }
  return names;
}

std::string ProfileText::Bytes() const {
  std::string out;
  for (const Line& line : lines_) out.append(line.content).append(line.end);
  return out;
}

}  // namespace tagclip::base
