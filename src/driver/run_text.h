// The text of one run in one encoding: the arguments and settings, and the
// rules and file services for that encoding (portable).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings.h"
#include "text/encoding.h"

namespace tagclip::driver {

struct RunText {
  // UTF-8 when the arguments or the settings are (a Windows name or settings
  // file beyond the ANSI code page), the platform's own bytes otherwise.
  text::Encoding encoding;
  const platform::Locale& locale;  // the rules of text in `encoding`
  const platform::Files& files;    // the file services for such paths
  std::vector<std::string> arguments;
  settings::Settings settings;
};

// The run's arguments and `settings` in the one encoding both fit: what is in
// the platform's own bytes is converted to UTF-8 only when the other is
// UTF-8, so a run that fits the ANSI code page keeps every byte.
RunText TakeRunText(const platform::Platform& platform,
                    const settings::Settings& settings);

}  // namespace tagclip::driver
