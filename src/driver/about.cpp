// The help, the version and the note of a run without files, in Japanese
// where the locale shows it, else in English (portable).
#include "driver/about.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#ifndef TAGCLIP_VERSION
#error "the build gives the version (CMake's project version)"
#endif

namespace tagclip::driver {
namespace {

// "使い方:"
constexpr char kUsageCp932[] = "\x8e\x67\x82\xa2\x95\xfb\x3a\x20";
// "[ファイル]..."
constexpr char kFilesCp932[] =
    "\x20\x5b\x83\x74\x83\x40\x83\x43\x83\x8b\x5d\x2e\x2e\x2e";
// "ファイルごとに HTML
// (アーカイブにはダウンロードリンク、画像には幅と高さ入りの img タグ)
// を作り、クリップボードに入れます。"
constexpr char kWhatItDoesCp932[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xb2\x82\xc6\x82\xc9\x20\x48\x54\x4d"
    "\x4c\x20\x28\x83\x41\x81\x5b\x83\x4a\x83\x43\x83\x75\x82\xc9\x82\xcd\x83"
    "\x5f\x83\x45\x83\x93\x83\x8d\x81\x5b\x83\x68\x83\x8a\x83\x93\x83\x4e\x81"
    "\x41\x89\xe6\x91\x9c\x82\xc9\x82\xcd\x95\x9d\x82\xc6\x8d\x82\x82\xb3\x93"
    "\xfc\x82\xe8\x82\xcc\x20\x69\x6d\x67\x20\x83\x5e\x83\x4f\x29\x20\x82\xf0"
    "\x8d\xec\x82\xe8\x81\x41\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b"
    "\x83\x68\x82\xc9\x93\xfc\x82\xea\x82\xdc\x82\xb7\x81\x42";
// "どの拡張子に何を書くかは、設定ファイル (INI) で決めます。"
constexpr char kSettingsCp932[] =
    "\x82\xc7\x82\xcc\x8a\x67\x92\xa3\x8e\x71\x82\xc9\x89\xbd\x82\xf0\x8f\x91"
    "\x82\xad\x82\xa9\x82\xcd\x81\x41\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43"
    "\x83\x8b\x20\x28\x49\x4e\x49\x29\x20\x82\xc5\x8c\x88\x82\xdf\x82\xdc\x82"
    "\xb7\x81\x42";
// "この説明を表示します"
constexpr char kHelpOptionCp932[] =
    "\x82\xb1\x82\xcc\x90\xe0\x96\xbe\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc"
    "\x82\xb7";
// "バージョンを表示します"
constexpr char kVersionOptionCp932[] =
    "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xf0\x95\x5c\x8e\xa6\x82\xb5"
    "\x82\xdc\x82\xb7";
// "ファイルをここにドロップして使います。"
constexpr char kDropCp932[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x82\xb1\x82\xb1\x82\xc9\x83\x68"
    "\x83\x8d\x83\x62\x83\x76\x82\xb5\x82\xc4\x8e\x67\x82\xa2\x82\xdc\x82\xb7"
    "\x81\x42";
// "設定ファイル:"
constexpr char kSettingsFileCp932[] =
    "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b\x3a\x20";

constexpr std::string_view kWhatItDoes =
    "Puts HTML for each file on the clipboard: a download link for archives, "
    "an image tag with its width and height for pictures.";
constexpr std::string_view kSettings =
    "Which extensions get which template is set in the settings file (INI).";

constexpr std::array<std::string_view, 3> kHelpOptions = {"--help", "-h", "/?"};
constexpr std::string_view kVersionOption = "--version";

// One of the program's texts: the CP932 one in the program's text where the
// locale shows Japanese, else the English one.
std::string Text(const platform::Locale& locale, const char* cp932,
                 std::string_view english) {
  return locale.ShowsJapanese() ? locale.FromCp932(cp932)
                                : std::string(english);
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
  // A file, folder or anything else of that name is taken as a path, as it
  // always was.
  if (platform.files.Stat(option)) return std::nullopt;
  const platform::Locale& locale = platform.locale;
  const std::string_view br = platform.console.LineBreak();
  std::string text = VersionLine(br);
  if (help) {
    text.append(Text(locale, kUsageCp932, "Usage: "))
        .append(platform.process.ModuleName())
        .append(Text(locale, kFilesCp932, " [FILE]..."))
        .append(br);
    text.append(Text(locale, kWhatItDoesCp932, kWhatItDoes)).append(br);
    text.append(Text(locale, kSettingsCp932, kSettings)).append(br);
    text.append("  --help, -h, /?  ")
        .append(Text(locale, kHelpOptionCp932, "show this help"))
        .append(br);
    text.append("  --version       ")
        .append(Text(locale, kVersionOptionCp932, "show the version"))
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
  text.append(Text(locale, kWhatItDoesCp932, kWhatItDoes)).append(br);
  text.append(Text(locale, kDropCp932, "Drop files on it to use it."))
      .append(br);
  text.append(Text(locale, kSettingsFileCp932, "Settings file: "))
      .append(settings_path)
      .append(br);
  platform.console.WriteOut(text);
  platform.console.FlushNote();
}

}  // namespace tagclip::driver
