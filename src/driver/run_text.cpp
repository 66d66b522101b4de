// The run's arguments in the encoding its settings came in (portable).
#include "driver/run_text.h"

namespace tagclip::driver {

text::Encoded<std::vector<std::string>> ArgumentsIn(
    text::Encoded<std::vector<std::string>> arguments, text::Encoding encoding,
    const platform::Locale& locale) {
  if (arguments.encoding == encoding || encoding != text::Encoding::kUtf8)
    return arguments;
  for (std::string& argument : arguments.value)
    argument = locale.ToUtf8(argument);
  arguments.encoding = text::Encoding::kUtf8;
  return arguments;
}

}  // namespace tagclip::driver
