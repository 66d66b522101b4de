// The help, the version and the note of a run without files, in Japanese
// where the locale shows it, else in English (portable).
#include "driver/about.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "text/messages.h"

#ifndef TAGCLIP_VERSION
#error "the build gives the version (CMake's project version)"
#endif

namespace tagclip::driver {
namespace {

namespace messages = text::messages;

constexpr std::array<std::string_view, 3> kHelpOptions = {"--help", "-h", "/?"};
constexpr std::string_view kVersionOption = "--version";

// One of the program's texts: the CP932 one in the program's text where the
// locale shows Japanese, else the English one.
std::string Text(const platform::Locale& locale, const text::Message& m) {
  return locale.SpeaksJapanese() ? locale.ForConsole(locale.FromCp932(m.cp932))
                                 : std::string(m.english);
}

// "tagclip 1.0.0", the project's version, and a line break.
std::string VersionLine(std::string_view line_break) {
  std::string line = "tagclip " TAGCLIP_VERSION;
  line.append(line_break);
  return line;
}

}  // namespace

std::optional<int> AnswerHelp(platform::Platform& platform) {
  const std::vector<std::string> arguments =
      platform.command_line.Arguments().value;
  if (arguments.size() != 1) return std::nullopt;
  const std::string& option = arguments[0];
  const bool help = std::find(kHelpOptions.begin(), kHelpOptions.end(),
                              option) != kHelpOptions.end();
  if (!help && option != kVersionOption) return std::nullopt;
  // A file, folder, link or anything else of that name is taken as a path,
  // as it always was.
  if (platform.files.EntryExists(option)) return std::nullopt;
  const platform::Locale& locale = platform.locale;
  const std::string_view br = platform.console.LineBreak();
  std::string text = VersionLine(br);
  if (help) {
    text.append(Text(locale, messages::kUsage))
        .append(platform.process.ModuleName())
        .append(Text(locale, messages::kUsageFiles))
        .append(br);
    text.append(Text(locale, messages::kWhatItDoes)).append(br);
    text.append(Text(locale, messages::kSettings)).append(br);
    text.append("  --help, -h, /?  ")
        .append(Text(locale, messages::kHelpOption))
        .append(br);
    text.append("  --version       ")
        .append(Text(locale, messages::kVersionOption))
        .append(br);
  }
  platform.console.WriteOut(text);
  platform.console.FlushNote();
  return 0;
}

bool ShowsAbout(const platform::Platform& platform) {
  return platform.console.Unattended() &&
         platform.command_line.Arguments().value.empty();
}

void ShowAbout(platform::Platform& platform, const std::string& settings_path) {
  const platform::Locale& locale = platform.locale;
  const std::string_view br = platform.console.LineBreak();
  std::string text = VersionLine(br);
  text.append(Text(locale, messages::kWhatItDoes)).append(br);
  text.append(Text(locale, messages::kDrop)).append(br);
  text.append(Text(locale, messages::kSettingsFile))
      .append(settings_path)
      .append(br);
  platform.console.WriteOut(text);
  platform.console.FlushNote();
}

}  // namespace tagclip::driver
