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

void ShowAbout(platform::Platform& platform,
               const settings::SettingsFileReport& settings_file) {
  const platform::Locale& locale = platform.locale;
  platform::Console& console = platform.console;
  const std::string_view br = console.LineBreak();
  // The note's pieces, each in its own encoding; the whole note is UTF-8
  // when a path in it is.
  std::vector<text::Text> note = {{VersionLine(br)}};
  auto line = [&](const text::Message& m) {
    note.push_back({Text(locale, m).append(br)});
  };
  line(messages::kWhatItDoes);
  line(messages::kDrop);
  note.push_back({Text(locale, messages::kSettingsFile)});
  note.push_back(settings_file.path);
  if (!settings_file.written.ok())
    note.push_back(
        {Text(locale, settings_file.found ? messages::kSettingsFileNotWritten
                                          : messages::kSettingsFileNotMade)});
  note.push_back({std::string(br)});

  platform::SendTo& send_to = platform.send_to;
  const base::Result<platform::SendTo::Entry> entry =
      send_to.Offered()
          ? send_to.Find()
          : base::Result<platform::SendTo::Entry>(base::Status::Failed(0));
  using Points = platform::SendTo::Points;
  if (entry) {
    note.push_back({std::string(br)});
    switch (entry->points) {
      case Points::kNowhere:
        line(messages::kSendToAddOffer);
        break;
      case Points::kHere:
        line(messages::kSendToRemoveOffer);
        break;
      case Points::kElsewhere:
        note.push_back({Text(locale, messages::kSendToPointsElsewhere)});
        note.push_back(entry->target);
        note.push_back({std::string(br)});
        line(messages::kSendToMoveOffer);
        break;
    }
  }
  const bool utf8 = std::any_of(note.begin(), note.end(), [](const auto& t) {
    return t.encoding == text::Encoding::kUtf8;
  });
  std::string text;
  for (const text::Text& piece : note)
    text += utf8 && piece.encoding != text::Encoding::kUtf8
                ? locale.ToUtf8(piece.value)
                : piece.value;
  const text::Encoding encoding =
      utf8 ? text::Encoding::kUtf8 : text::Encoding::kCodePage;
  console.WriteOut(text);
  if (!entry) {
    console.FlushNoteIn(encoding);
    return;
  }
  if (!console.FlushQuestion(encoding)) return;
  const base::Status done =
      entry->points == Points::kHere ? send_to.Remove() : send_to.Add();
  std::string told;
  if (done) {
    told = Text(locale,
                entry->points == Points::kHere      ? messages::kSendToRemoved
                : entry->points == Points::kNowhere ? messages::kSendToAdded
                                                    : messages::kSendToMoved);
  } else {
    told =
        Text(locale, messages::kSendToFailed) + console.ErrorText(done.error());
  }
  console.WriteOut(told.append(br));
  if (done)
    console.FlushNote();
  else
    console.Flush();
}

}  // namespace tagclip::driver
