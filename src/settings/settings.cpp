// The settings in force for a run, read from the settings file and written
// back to it with its help sections (portable).
#include "settings/settings.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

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
  // The help texts in the file's text first: a conversion that fails
  // (std::bad_alloc) leaves the file without a single write.
  struct Line {
    std::string section, key, value;
  };
  std::vector<Line> help;
  for (const text::HelpEntry& entry : text::messages::SettingsHelp()) {
    // The English is ASCII, the same bytes in every code page.
    help.push_back({std::string(entry.section),
                    japanese ? locale.FromCp932(entry.key.cp932)
                             : std::string(entry.key.english),
                    japanese ? locale.FromCp932(entry.value.cp932)
                             : std::string(entry.value.english)});
  }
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
  for (const Line& line : help) {
    if (base::Status w = file.Write(line.section, line.key, line.value); !w)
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

SettingsFile OpenSettingsFile(platform::Platform& platform) {
  SettingsFile file;
  try {
    // A program whose own path the system cannot tell keeps its settings
    // where a program of that name beside no folder would.
    const text::Text executable =
        platform.process.ExecutablePath().value_or(text::Text{kProgramName});
    file.path = platform.profiles.Locate(
        {SettingsFilePath(
             executable.value, platform.files.PathSeparators(),
             platform.locale.ForText(executable.encoding).CodePage()),
         executable.encoding});
    file.profile = platform.profiles.Open(file.path);
    // The values are in the file's own encoding.
    file.stored.encoding = file.profile->TextEncoding();
  } catch (const std::bad_alloc&) {
    // Exhausted memory does not stop the run: the defaults stay in force.
    file.profile.reset();
  }
  return file;
}

text::Encoded<Settings> ReadSettings(SettingsFile& file,
                                     const platform::Locale& locale,
                                     text::Encoding run_encoding) {
  Settings& s = file.stored.value;
  if (file.profile) {
    try {
      platform::ProfileFile& profile = *file.profile;
      const text::CodePage& cp =
          locale.ForText(file.stored.encoding).CodePage();
      // Each setting takes its value as soon as it is read, so that a
      // failure later leaves it in force.
      s.href_extensions = text::LowerCaseAscii(
          profile.Read("href", "Extention", s.href_extensions), cp);
      s.href_template = profile.Read("href", "Template", s.href_template);
      s.img_extensions = text::LowerCaseAscii(
          profile.Read("img", "Extention", s.img_extensions), cp);
      s.img_template = profile.Read("img", "Template", s.img_template);
    } catch (const std::bad_alloc&) {
      // Exhausted memory does not stop the run either: the settings not yet
      // read keep their defaults.
    }
  }
  // The run's text is UTF-8 when either side needs it: what is in the
  // platform's own bytes is then converted, and only then, so a run that
  // fits the ANSI code page keeps every byte.
  if (run_encoding != text::Encoding::kUtf8 ||
      file.stored.encoding == text::Encoding::kUtf8)
    return file.stored;
  text::Encoded<Settings> utf8{s, text::Encoding::kUtf8};
  for (std::string* value :
       {&utf8.value.href_extensions, &utf8.value.href_template,
        &utf8.value.img_extensions, &utf8.value.img_template})
    *value = locale.ToUtf8(*value);
  return utf8;
}

base::Result<platform::ProfileFile::Flushed> CompleteSettingsFile(
    SettingsFile& file, const platform::Locale& locale) {
  if (!file.profile) return base::Status::Failed(0, true);
  try {
    // A settings file that cannot be written is used as it is: neither a
    // refused write nor a failed flush stops the run.
    base::Status written =
        WriteBack(*file.profile, file.stored.value,
                  locale.ForText(file.stored.encoding), locale.ShowsJapanese());
    return written ? file.profile->Flush() : written;
  } catch (const std::bad_alloc&) {
    // Short of memory, or of a converter for the help texts: what was
    // written in memory is dropped, the file stays as it was, and the run
    // ends with the report, as any run short of memory.
    file.profile->Discard();
    throw;
  }
}

}  // namespace tagclip::settings
