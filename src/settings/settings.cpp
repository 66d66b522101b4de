// The settings in force for a run, read from the settings file and written
// back to it with its help sections (portable).
#include "settings/settings.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/profile.h"
#include "snippet/placeholders.h"

namespace tagclip::settings {
namespace {

struct HelpEntry {
  const char* section;
  const char* key;
  const char* value;
};

// CP932 texts, written on every run and never read back: the [help] line
// the file has always had, then the placeholders' lines (their table), then
// the [help] lines that came later.
constexpr HelpEntry kHelp[] = {
    // "Function": copies the information of the dropped files to the
    // clipboard, following the template. The key's last byte is 0x5C.
    {"help", "\x8B\x40\x94\x5C",
     "\x83\x68\x83\x8D\x83\x62\x83\x76\x82\xB5\x82\xBD\x83\x74\x83\x40\x83\x43"
     "\x83\x8B\x82\xCC\x8F\xEE\x95\xF1\x82\xF0\x8F\x91\x8E\xAE\x82\xC9\x82\xB5"
     "\x82\xBD\x82\xAA\x82\xC1\x82\xC4\x83\x4E\x83\x8A\x83\x62\x83\x76\x83\x7B"
     "\x81\x5B\x83\x68\x82\xC9\x83\x52\x83\x73\x81\x5B"},
};
constexpr HelpEntry kLaterHelp[] = {
    // "Adding a kind": a section with Extention= and Template= adds a kind;
    // for instance, the two lines Extention=.pdf; and
    // Template=<a href="#PATH_URL#">#NAME_HTML#</a> under [pdf].
    {"help", "\x8E\xED\x97\xDE\x82\xCC\x92\xC7\x89\xC1",
     "Extention= \x82\xC6 Template= \x82\xF0\x8E\x9D\x82\xC2\x83Z\x83N\x83V\x83"
     "\x87\x83\x93\x82\xF0\x8F\x91\x82\xAD\x82\xC6\x8E\xED\x97\xDE\x82\xAA\x91"
     "\x9D\x82\xA6\x82\xDC\x82\xB7\x81"
     "B\x97\xE1: [pdf] \x82\xCC\x89\xBA\x82\xC9 Extention=.pdf; \x82\xC6 "
     "Template=<a href=\"#PATH_URL#\">#NAME_HTML#</a> \x82\xCC 2 \x8Ds"},
    // "Site": the site's root folders written in [site] Root= make
    // #PATH_URL# the path from there; several separated by ";", relative
    // ones from the settings file's folder.
    {"help",
     "\x83T\x83"
     "C\x83g",
     "[site] \x82\xCC Root= \x82\xC9\x83T\x83"
     "C\x83g\x82\xCC\x83\x8B\x81[\x83g\x82\xCC\x83t\x83H\x83\x8B\x83_"
     "\x82\xF0\x8F"
     "\x91\x82\xAD\x82\xC6\x81"
     "A#PATH_URL# "
     "\x82\xAA\x82\xBB\x82\xB1\x82\xA9\x82\xE7\x82\xCC\x83p\x83X\x82"
     "\xC9\x82\xC8\x82\xE8\x82\xDC\x82\xB7\x81"
     "B; \x82\xC5\x8B\xE6\x90\xD8\x82\xC1\x82\xC4\x95\xA1\x90\x94\x81"
     "A\x90\xDD\x92\xE8\x83t\x83@\x83"
     "C\x83\x8B\x82\xCC\x83t\x83H\x83\x8B\x83_\x82\xA9\x82\xE7\x82\xCC\x91\x8A"
     "\x91\xCE\x83p\x83X\x82\xE0\x8F\x91\x82\xAF\x82\xDC\x82\xB7"},
};

// The same in English, for a code page that cannot show Japanese (ASCII, so
// the same bytes in every code page).
constexpr HelpEntry kEnglishHelp[] = {
    {"help", "Function",
     "copies the information of the dropped files to the clipboard, "
     "following the template"},
};
constexpr HelpEntry kEnglishLaterHelp[] = {
    {"help", "Kinds",
     "a section with Extention= and Template= adds a kind, for instance "
     "[pdf] with the two lines Extention=.pdf; and "
     "Template=<a href=\"#PATH_URL#\">#NAME_HTML#</a>"},
    {"help", "Site",
     "the site's root folders in [site] Root= make #PATH_URL# the path from "
     "there; several separated by ;, relative ones from the settings file's "
     "folder"},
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
  // Japanese texts are CP932 and go out in the file's encoding.
  auto text = [&](const char* cp932) {
    return japanese ? locale.FromCp932(cp932) : std::string(cp932);
  };
  auto write_all = [&](std::span<const HelpEntry> help) {
    for (const HelpEntry& entry : help) {
      if (base::Status w =
              file.Write(entry.section, text(entry.key), text(entry.value));
          !w)
        return w;
    }
    return base::Status();
  };
  if (base::Status w = write_all(japanese ? std::span<const HelpEntry>(kHelp)
                                          : kEnglishHelp);
      !w)
    return w;
  std::vector<const snippet::Placeholder*> lines;
  for (const snippet::Placeholder& p : snippet::Placeholders())
    lines.push_back(&p);
  std::sort(lines.begin(), lines.end(), [](const auto* a, const auto* b) {
    return a->help_line < b->help_line;
  });
  for (const snippet::Placeholder* p : lines) {
    if (base::Status w = file.Write(
            "tag_help", std::string(p->name),
            japanese ? text(p->help.japanese) : std::string(p->help.english));
        !w)
      return w;
  }
  return write_all(japanese ? std::span<const HelpEntry>(kLaterHelp)
                            : kEnglishLaterHelp);
}

// Whether `section` is one of the kinds that come with the program (names
// match without regard to ASCII case, as in the file).
bool IsBuiltInKind(std::string_view section) {
  for (std::string_view own : {kHrefSection, kImgSection, kVideoSection}) {
    if (text::LowerCaseAscii(section, text::CodePage()) == own) return true;
  }
  return false;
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
    s.file_path = path;
    s.file_path_encoding = path_encoding;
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
    s.video_extensions = text::LowerCaseAscii(
        file->Read(kVideoSection, "Extention", s.video_extensions), cp);
    s.video_template = file->Read(kVideoSection, "Template", s.video_template);
    s.site_roots = file->Read(kSiteSection, "Root", "");
    // A line end is never part of a stored value: it tells a missing key.
    const std::string missing = "\n";
    for (const std::string& section : file->Sections()) {
      if (IsBuiltInKind(section)) continue;
      std::string extensions = file->Read(section, "Extention", missing);
      if (extensions == missing) continue;
      // A kind without a template of its own gives a download link, as the
      // program's own link template makes it.
      s.own_kinds.push_back(
          {section, text::LowerCaseAscii(extensions, cp),
           file->Read(section, "Template", Settings().href_template)});
    }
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
