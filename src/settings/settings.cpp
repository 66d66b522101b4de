// The settings in force for a run, read from the settings file and written
// back to it with its help sections (portable).
#include "settings/settings.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "snippet/placeholders.h"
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
  // The English is ASCII, the same bytes in every code page.
  auto text = [&](const text::Message& message) {
    return japanese ? locale.FromCp932(message.cp932)
                    : std::string(message.english);
  };
  auto add = [&](std::span<const text::HelpEntry> entries) {
    for (const text::HelpEntry& entry : entries)
      help.push_back(
          {std::string(entry.section), text(entry.key), text(entry.value)});
  };
  add(text::messages::SettingsHelp());
  // A line for each placeholder, the seven first in the place they have
  // always had.
  std::vector<const snippet::Placeholder*> placeholders;
  for (const snippet::Placeholder& p : snippet::Placeholders())
    placeholders.push_back(&p);
  std::sort(
      placeholders.begin(), placeholders.end(),
      [](const auto* a, const auto* b) { return a->help_line < b->help_line; });
  for (const snippet::Placeholder* p : placeholders)
    help.push_back({"tag_help", std::string(p->name), text(*p->help)});
  add(text::messages::LaterSettingsHelp());

  const struct {
    const char* section;
    const char* key;
    const std::string& value;
  } entries[] = {
      {kHrefSection, "Extention", s.href_extensions},
      {kHrefSection, "Template", s.href_template},
      {kImgSection, "Extention", s.img_extensions},
      {kImgSection, "Template", s.img_template},
      {kVideoSection, "Extention", s.video_extensions},
      {kVideoSection, "Template", s.video_template},
  };
  for (const auto& entry : entries) {
    if (base::Status w = file.Write(entry.section, entry.key, entry.value); !w)
      return w;
  }
  for (const Kind& kind : s.own_kinds) {
    if (base::Status w = file.Write(kind.section, "Extention", kind.extensions);
        !w)
      return w;
    if (base::Status w =
            file.Write(kind.section, "Template", kind.template_text);
        !w)
      return w;
  }
  for (const Line& line : help) {
    if (base::Status w = file.Write(line.section, line.key, line.value); !w)
      return w;
  }
  return {};
}

// Whether `section` is one of the kinds that come with the program (names
// match without regard to ASCII case, as in the file).
bool IsBuiltInKind(std::string_view section) {
  std::string folded(section);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return folded == kHrefSection || folded == kImgSection ||
         folded == kVideoSection;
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
      s.video_extensions = text::LowerCaseAscii(
          profile.Read(kVideoSection, "Extention", s.video_extensions), cp);
      s.video_template =
          profile.Read(kVideoSection, "Template", s.video_template);
      s.site_roots = profile.Read(kSiteSection, "Root", "");
      // A line end is never part of a stored value: it tells a missing key.
      const std::string missing = "\n";
      for (const std::string& section : profile.Sections()) {
        if (IsBuiltInKind(section)) continue;
        std::string extensions = profile.Read(section, "Extention", missing);
        if (extensions == missing) continue;
        // A kind without a template of its own gives a download link, as
        // the program's own link template makes it.
        s.own_kinds.push_back(
            {section, text::LowerCaseAscii(extensions, cp),
             profile.Read(section, "Template", Settings().href_template)});
      }
    } catch (const std::bad_alloc&) {
      // Exhausted memory does not stop the run either: the settings not yet
      // read keep their defaults.
    }
  }
  // The run's text is UTF-8 when either side needs it: what is in the
  // platform's own bytes is then converted, and only then, so a run that
  // fits the ANSI code page keeps every byte.
  // Relative roots start from the settings file's folder: its path counts.
  const bool path_utf8 =
      file.path.encoding == text::Encoding::kUtf8 && !s.site_roots.empty();
  if ((run_encoding != text::Encoding::kUtf8 && !path_utf8) ||
      file.stored.encoding == text::Encoding::kUtf8)
    return file.stored;
  text::Encoded<Settings> utf8{s, text::Encoding::kUtf8};
  Settings& u = utf8.value;
  for (std::string* value :
       {&u.href_extensions, &u.href_template, &u.img_extensions,
        &u.img_template, &u.video_extensions, &u.video_template, &u.site_roots})
    *value = locale.ToUtf8(*value);
  for (Kind& kind : u.own_kinds)
    for (std::string* value :
         {&kind.section, &kind.extensions, &kind.template_text})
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
    base::Result<platform::ProfileFile::Flushed> flushed =
        written ? file.profile->Flush() : written;
    // Closed here: nothing of the file is left for the rest of the run.
    file.profile.reset();
    return flushed;
  } catch (const std::bad_alloc&) {
    // Short of memory, or of a converter for the help texts: what was
    // written in memory is dropped, the file stays as it was, and the run
    // ends with the report, as any run short of memory.
    file.profile->Discard();
    throw;
  }
}

}  // namespace tagclip::settings
