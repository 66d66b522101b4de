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

// Compared as whole arguments and by exact case, so "--HELP" is not an option and goes on as an
// ordinary argument.
constexpr std::array<std::string_view, 3> kHelpOptions = {"--help", "-h", "/?"};
constexpr std::string_view kVersionOption = "--version";

// One of the program's texts: the CP932 one in the program's text where the
// locale shows Japanese, else the English one.
std::string Text(const platform::Locale& locale, const text::Message& m) {
  return locale.SpeaksJapanese() ? locale.ForConsole(locale.FromCp932(m.cp932))
                                 : std::string(m.english);
}

// Appends `piece` to `out`, made UTF-8 when `utf8` and it is not.
void Append(std::string& out, const text::Text& piece, bool utf8,
            const platform::Locale& locale) {
  if (utf8 && piece.encoding != text::Encoding::kUtf8)
    out += locale.ToUtf8(piece.value);
  else
    out += piece.value;
}

// "tagclip 1.0.0", the project's version, and a line break.
std::string VersionLine(std::string_view line_break) {
  // The two literals are joined by the compiler, so TAGCLIP_VERSION has to be defined as a quoted
  // string, not as bare digits.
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

void ShowAbout(platform::Platform& platform,
               const settings::SettingsFileReport& settings_file) {
  const platform::Locale& locale = platform.locale;
  platform::Console& console = platform.console;
  const std::string_view br = console.LineBreak();
  platform::SendTo& send_to = platform.send_to;
  const base::Result<platform::SendTo::Entry> entry =
      send_to.Offered()
          ? send_to.Find()
          : base::Result<platform::SendTo::Entry>(base::Status::Failed(0));
  using Points = platform::SendTo::Points;
  const bool elsewhere = entry && entry->points == Points::kElsewhere;
  // The note is in the ANSI code page, or all in UTF-8 when a path in it
  // is beyond it.
  const bool utf8 =
      settings_file.path.encoding == text::Encoding::kUtf8 ||
      (elsewhere && entry->target.encoding == text::Encoding::kUtf8);
  std::string text;
  Append(text, {VersionLine(br)}, utf8, locale);
  Append(text, {Text(locale, messages::kWhatItDoes).append(br)}, utf8, locale);
  Append(text, {Text(locale, messages::kDrop).append(br)}, utf8, locale);
  Append(text, {Text(locale, messages::kSettingsFile)}, utf8, locale);
  Append(text, settings_file.path, utf8, locale);
  if (!settings_file.written.ok())
    Append(text,
           {Text(locale, settings_file.found ? messages::kSettingsFileNotWritten
                                             : messages::kSettingsFileNotMade)},
           utf8, locale);
  text.append(br);
  const text::Encoding encoding =
      utf8 ? text::Encoding::kUtf8 : text::Encoding::kCodePage;
  if (!entry) {
    console.WriteOut(text);
    console.FlushNoteIn(encoding);
    return;
  }
  text.append(br);
  if (elsewhere) {
    Append(text, {Text(locale, messages::kSendToPointsElsewhere)}, utf8,
           locale);
    Append(text, entry->target, utf8, locale);
    text.append(br);
  }
  Append(text,
         {Text(locale, entry->points == Points::kNowhere
                           ? messages::kSendToAddOffer
                       : elsewhere ? messages::kSendToMoveOffer
                                   : messages::kSendToRemoveOffer)},
         utf8, locale);
  console.WriteOut(text);
  if (!console.FlushQuestion(encoding)) return;
  const base::Status done = elsewhere || entry->points == Points::kNowhere
                                ? send_to.Add()
                                : send_to.Remove();
  std::string told = !done ? Text(locale, messages::kSendToFailed) +
                                 console.ErrorText(done.error())
                     : elsewhere ? Text(locale, messages::kSendToMoved)
                     : entry->points == Points::kNowhere
                         ? Text(locale, messages::kSendToAdded)
                         : Text(locale, messages::kSendToRemoved);
  console.WriteOut(told.append(br));
  if (done)
    console.FlushNote();
  else
    console.Flush();
}

}  // namespace tagclip::driver
