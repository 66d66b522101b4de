// Fuzz target of the settings text: any bytes parse and write back as they
// were; a set entry reads back and every other line stays (portable;
// libFuzzer).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/profile_text.h"
#include "fuzz/check.h"
#include "text/ansi.h"

namespace {

using tagclip::base::ProfileText;
using tagclip::text::CodePage;

constexpr std::string_view kBlanks = "\t\n\v\f\r\x1A ";

struct Line {
  std::string_view content, end;
  bool operator==(const Line&) const = default;
};

// Lines as the Windows profile functions cut them: at CR LF, LF or CR.
std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    std::size_t after = text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
    lines.push_back({text.substr(0, end), text.substr(end, after - end)});
    text.remove_prefix(after);
  }
  return lines;
}

std::string TrimBlanks(std::string s) {
  std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Drops every byte in `drop` that starts a character, then blanks at the
// ends and a lead byte left without its second byte at the end: what is
// left is a name or value that a line can hold.
std::string Settable(std::string_view s, std::string_view drop,
                     const CodePage& cp) {
  std::string kept;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t next = tagclip::text::NextChar(s, i, cp);
    if (drop.find(s[i]) == std::string_view::npos &&
        s.substr(i, next - i).find_first_of("\r\n") == std::string_view::npos)
      kept.append(s.substr(i, next - i));
    i = next;
  }
  for (;;) {
    kept = TrimBlanks(kept);
    std::vector<bool> second = tagclip::text::SecondBytes(kept, cp);
    if (kept.empty() || second.back() ||
        !cp.IsLeadByte(static_cast<unsigned char>(kept.back())))
      return kept;
    kept.pop_back();
  }
}

void Fuzz(std::string_view file, std::string_view section_in,
          std::string_view key_in, std::string_view value_in,
          const CodePage& cp) {
  ProfileText text(file, cp);
  CHECK(text.Bytes() == file);
  text.Get(section_in, key_in);

  std::string section = Settable(section_in, "]", cp);
  // "=" is looked for byte by byte, so it may stand in no key at all.
  std::string key;
  for (char c : Settable(key_in, "", cp))
    if (c != '=') key += c;
  key = Settable(key, "", cp);
  if (!key.empty() && (key[0] == ';' || key[0] == '[')) key.insert(0, "k");
  std::string value = Settable(value_in, "", cp);

  std::optional<std::string> before = text.Get(section, key);
  text.Set(section, key, value);
  CHECK(text.Get(section, key) == value);
  std::string after = text.Bytes();
  if (before == value) {
    CHECK(ProfileText(after, cp).Get(section, key) == value);
  }
  CHECK(ProfileText(after, cp).Bytes() == after);

  // Every other line is still there, in its order: the texts differ in one
  // replaced line, or in one or two added ones (the last line may have
  // gained a line end).
  std::vector<Line> old_lines = Lines(file), new_lines = Lines(after);
  std::size_t n_old = old_lines.size(), n_new = new_lines.size();
  auto same = [&](std::size_t o, std::size_t n) {
    return old_lines[o].content == new_lines[n].content &&
           (old_lines[o].end == new_lines[n].end ||
            (o == n_old - 1 && old_lines[o].end.empty()));
  };
  std::size_t prefix = 0;
  while (prefix < n_old && prefix < n_new && same(prefix, prefix)) ++prefix;
  std::size_t suffix = 0;
  while (suffix < n_old - prefix && suffix < n_new - prefix &&
         same(n_old - 1 - suffix, n_new - 1 - suffix))
    ++suffix;
  std::size_t old_middle = n_old - prefix - suffix;
  std::size_t new_middle = n_new - prefix - suffix;
  if (before) {
    CHECK(old_middle <= 1 && new_middle == old_middle);
    if (new_middle == 1) {
      std::string_view line = new_lines[prefix].content;
      CHECK(line.ends_with("=" + value));
    }
  } else {
    CHECK(old_middle == 0 && (new_middle == 1 || new_middle == 2));
    CHECK(new_lines[prefix + new_middle - 1].content == key + "=" + value);
  }
}

}  // namespace

// The input is the file's bytes, then the section, the key and the value,
// each after a 0 byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view fields[3] = {"href", "Template", "<a>"};
  for (int i = 2; i >= 0; --i) {
    std::size_t zero = rest.rfind('\0');
    if (zero == std::string_view::npos) break;
    fields[i] = rest.substr(zero + 1);
    rest = rest.substr(0, zero);
  }
  for (const CodePage& cp : {CodePage(), CodePage::Cp932()})
    Fuzz(rest, fields[0], fields[1], fields[2], cp);
  return 0;
}
