// The settings in force for a run, read from the settings file and written
// back to it with its help sections (portable).
#include "settings/settings.h"

#include <memory>
#include <new>

#include "platform/profile.h"
#include "text/messages.h"

namespace tagclip::settings {
namespace {

// The settings as they stand, then the help texts, in Japanese where the
// locale's code page shows it and in English elsewhere (in a file of either
// encoding, so that a file keeps one language); the first write the system
// refuses ends the writing, and its failure is the outcome. `locale` holds
// the rules of the file's text.
base::Status WriteBack(platform::ProfileFile& file, const Settings& s,
                       const platform::Locale& locale, bool japanese) {
  const struct {
    const char* section;
    const char* key;
    const std::string& value;
  } entries[] = {
      {"href", "Extention", s.href_extensions},
      {"href", "Template", s.href_template},
      {"img", "Extention", s.img_extensions},
      {"img", "Template", s.img_template},
  };
  for (const auto& entry : entries) {
    if (base::Status w = file.Write(entry.section, entry.key, entry.value); !w)
      return w;
  }
  for (const text::HelpEntry& entry : text::messages::SettingsHelp()) {
    // The English is ASCII, the same bytes in every code page.
    const std::string key = japanese ? locale.FromCp932(entry.key.cp932)
                                     : std::string(entry.key.english);
    const std::string value = japanese ? locale.FromCp932(entry.value.cp932)
                                       : std::string(entry.value.english);
    if (base::Status w = file.Write(std::string(entry.section), key, value); !w)
      return w;
  }
  return {};
}

}  // namespace

std::string SettingsFilePath(std::string_view executable_path,
                             std::string_view separators,
                             const text::CodePage& code_page) {
  std::string stops = ".";
  stops.append(separators);
  std::string path(executable_path);
  std::size_t last = text::LastSeparator(path, stops, code_page);
  if (last != 0 && path[last - 1] == '.') path.resize(last - 1);
  path += ".ini";
  return path;
}

Settings LoadSettings(platform::Platform& platform,
                      SettingsFileReport* report) {
  Settings s;
  try {
    // A program whose own path the system cannot tell keeps its settings
    // where a program of that name beside no folder would.
    const base::Result<std::string> own = platform.process.ExecutablePath();
    const std::string executable = own.value_or(kProgramName);
    const text::Encoding path_encoding =
        own ? platform.process.ExecutablePathEncoding()
            : text::Encoding::kCodePage;
    platform::Profiles& profiles = platform.profiles.ForPaths(path_encoding);
    const std::string path = profiles.Locate(
        SettingsFilePath(executable, platform.files.PathSeparators(),
                         platform.locale.ForText(path_encoding).CodePage()));
    if (report) {
      report->path = path;
      report->path_encoding = path_encoding;
      report->found = platform.files.ForPaths(path_encoding).Stat(path).ok();
    }
    std::unique_ptr<platform::ProfileFile> file = profiles.Open(path);
    // The values are in the file's own encoding, and so are the settings.
    s.encoding = file->TextEncoding();
    const platform::Locale& locale = platform.locale.ForText(s.encoding);
    const text::CodePage& cp = locale.CodePage();
    // Each setting takes its value as soon as it is read, so that a failure
    // later leaves it in force.
    s.href_extensions = text::LowerCaseAscii(
        file->Read("href", "Extention", s.href_extensions), cp);
    s.href_template = file->Read("href", "Template", s.href_template);
    s.img_extensions = text::LowerCaseAscii(
        file->Read("img", "Extention", s.img_extensions), cp);
    s.img_template = file->Read("img", "Template", s.img_template);
    // A settings file that cannot be written is used as it is: neither a
    // refused write nor a failed flush stops the run.
    base::Status written =
        WriteBack(*file, s, locale, platform.locale.ShowsJapanese());
    base::Result<platform::ProfileFile::Flushed> flushed =
        written ? file->Flush() : written;
    if (report) report->written = flushed;
  } catch (const std::bad_alloc&) {
    // Exhausted memory does not stop the run either: the settings not yet
    // read keep their defaults.
  }
  return s;
}

}  // namespace tagclip::settings
