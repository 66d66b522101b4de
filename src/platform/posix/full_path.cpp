// The lexical full-path rule for "/"-separated paths (POSIX; no
// system call).
#include "platform/posix/full_path.h"

#include <vector>

namespace tagclip::platform::posix {

std::string NormalisePath(std::string_view working_folder,
                          std::string_view path) {
  // Views into the two arguments: no text is copied until the parts are joined at the end.
  std::vector<std::string_view> parts;
  auto take = [&parts](std::string_view text) {
    while (!text.empty()) {
      std::size_t end = text.find('/');
      std::string_view part = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
  };
  // The folder's parts go in first, so that a ".." in a relative `path` can take them away:
  // "/home/u" with "../x//y/" drops u, skips the empty parts and gives "/home/x/y".
  if (!path.starts_with('/')) take(working_folder);
  take(path);
  std::string full;
  for (std::string_view part : parts) full.append("/").append(part);
  return full.empty() ? std::string("/") : full;
}

}  // namespace tagclip::platform::posix
