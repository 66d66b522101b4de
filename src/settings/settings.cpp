// The settings in force for a run, read from the settings file and written
// back to it with its help sections (portable).
#include "settings/settings.h"

#include <memory>
#include <new>

#include "platform/profile.h"

namespace tagclip::settings {
namespace {

struct HelpEntry {
  const char* section;
  const char* key;
  const char* value;
};

// CP932 texts, written on every run and never read back.
constexpr HelpEntry kHelp[] = {
    // "Function": copies the information of the dropped files to the
    // clipboard, following the template. The key's last byte is 0x5C.
    {"help", "\x8B\x40\x94\x5C",
     "\x83\x68\x83\x8D\x83\x62\x83\x76\x82\xB5\x82\xBD\x83\x74\x83\x40\x83\x43"
     "\x83\x8B\x82\xCC\x8F\xEE\x95\xF1\x82\xF0\x8F\x91\x8E\xAE\x82\xC9\x82\xB5"
     "\x82\xBD\x82\xAA\x82\xC1\x82\xC4\x83\x4E\x83\x8A\x83\x62\x83\x76\x83\x7B"
     "\x81\x5B\x83\x68\x82\xC9\x83\x52\x83\x73\x81\x5B"},
    // File name.
    {"tag_help", "#NAME#", "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC"},
    // Size of the file (byte).
    {"tag_help", "#SIZE#",
     "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x54\x83\x43\x83\x59(byte)"},
    // Width of the picture.
    {"tag_help", "#WIDTH#", "\x89\xE6\x91\x9C\x82\xCC\x95\x9D"},
    // Height of the picture.
    {"tag_help", "#HEIGHT#", "\x89\xE6\x91\x9C\x82\xCC\x8D\x82\x82\xB3"},
    // Name of the folder one level up.
    {"tag_help", "#DIR1#",
     "\x82\xD0\x82\xC6\x82\xC2\x8F\xE3\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F"
     "\x96\xBC"},
    // Name of the folder two levels up.
    {"tag_help", "#DIR2#",
     "\x82\xD3\x82\xBD\x82\xC2\x8F\xE3\x82\xCC\x83\x74\x83\x48\x83\x8B\x83\x5F"
     "\x96\xBC"},
    // Line break.
    {"tag_help", "#CRLF#", "\x89\xFC\x8D\x73"},
};

// The same in English, in the same order, for a code page that cannot show
// Japanese (ASCII, so the same bytes in every code page).
constexpr HelpEntry kEnglishHelp[] = {
    {"help", "Function",
     "copies the information of the dropped files to the clipboard, "
     "following the template"},
    {"tag_help", "#NAME#", "file name"},
    {"tag_help", "#SIZE#", "size of the file (byte)"},
    {"tag_help", "#WIDTH#", "width of the picture"},
    {"tag_help", "#HEIGHT#", "height of the picture"},
    {"tag_help", "#DIR1#", "name of the folder one level up"},
    {"tag_help", "#DIR2#", "name of the folder two levels up"},
    {"tag_help", "#CRLF#", "line break"},
};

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
  if (!japanese) {
    for (const HelpEntry& entry : kEnglishHelp) {
      if (base::Status w = file.Write(entry.section, entry.key, entry.value);
          !w)
        return w;
    }
    return {};
  }
  for (const HelpEntry& entry : kHelp) {
    if (base::Status w = file.Write(entry.section, locale.FromCp932(entry.key),
                                    locale.FromCp932(entry.value));
        !w)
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
    return base::Status::Failed(0, true);
  }
}

}  // namespace tagclip::settings
