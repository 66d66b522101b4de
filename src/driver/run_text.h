// The run's arguments in the encoding its settings came in (portable).
#pragma once

#include <string>
#include <vector>

#include "platform/locale.h"
#include "text/encoding.h"

namespace tagclip::driver {

// `arguments` in `encoding`, which is theirs or UTF-8: arguments in the
// platform's own bytes are made UTF-8 (by `locale`) only when the settings
// are, so a run that fits the ANSI code page keeps every byte.
text::Encoded<std::vector<std::string>> ArgumentsIn(
    text::Encoded<std::vector<std::string>> arguments, text::Encoding encoding,
    const platform::Locale& locale);

}  // namespace tagclip::driver
