// The four settings: which extensions belong to each kind, and each kind's
// template (portable).
#pragma once

#include <string>

#include "platform/platform.h"

namespace tagclip::settings {

struct Settings {
  std::string href_extensions = ".zip;.lzh;";
  std::string href_template =
      "<p><a target=\"download\" "
      "href=\"#DIR1#/#NAME#\">#NAME#(#SIZE#bytes)</a>";
  std::string img_extensions = ".png;.jpg;.gif;";
  std::string img_template =
      "<p>#CRLF#<br><img src=\"#DIR1#/#NAME#\" width=#WIDTH# height=#HEIGHT#>";
};

// The settings in force for this run. Never fails: what cannot be read keeps
// its default.
Settings LoadSettings(platform::Platform& platform);

}  // namespace tagclip::settings
