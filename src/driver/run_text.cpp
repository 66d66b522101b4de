// The run's text in the one encoding its arguments and settings fit
// (portable).
#include "driver/run_text.h"

namespace tagclip::driver {

RunText TakeRunText(const platform::Platform& platform,
                    const settings::Settings& settings) {
  using text::Encoding;
  const platform::Locale& own = platform.locale;
  std::vector<std::string> arguments = platform.command_line.Arguments();
  const Encoding arguments_encoding = platform.command_line.ArgumentsEncoding();
  // The settings file's path counts when relative roots start from it.
  const Encoding encoding =
      arguments_encoding == Encoding::kUtf8 ||
              settings.encoding == Encoding::kUtf8 ||
              (settings.file_path_encoding == Encoding::kUtf8 &&
               !settings.site_roots.empty())
          ? Encoding::kUtf8
          : Encoding::kCodePage;
  RunText run{encoding, own.ForText(encoding),
              platform.files.ForPaths(encoding), std::move(arguments),
              settings};
  if (encoding != Encoding::kUtf8) return run;
  if (arguments_encoding != Encoding::kUtf8)
    for (std::string& argument : run.arguments) argument = own.ToUtf8(argument);
  settings::Settings& s = run.settings;
  if (settings.encoding != Encoding::kUtf8) {
    for (std::string* value :
         {&s.href_extensions, &s.href_template, &s.img_extensions,
          &s.img_template, &s.video_extensions, &s.video_template,
          &s.site_roots})
      *value = own.ToUtf8(*value);
    for (settings::Kind& kind : s.own_kinds)
      for (std::string* value :
           {&kind.section, &kind.extensions, &kind.template_text})
        *value = own.ToUtf8(*value);
    s.encoding = Encoding::kUtf8;
  }
  if (s.file_path_encoding != Encoding::kUtf8) {
    s.file_path = own.ToUtf8(s.file_path);
    s.file_path_encoding = Encoding::kUtf8;
  }
  return run;
}

}  // namespace tagclip::driver
