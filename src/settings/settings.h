// The settings: which extensions belong to each kind of file and each kind's
// template, the site's roots, and the settings file they come from
// (portable).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/profile.h"
#include "text/ansi.h"
#include "text/encoding.h"

namespace tagclip::settings {

// The name the settings file takes when the executable's path is unknown.
inline constexpr char kProgramName[] = "tagclip";

// A kind of the user's own: a section of the settings file that lists
// extensions, with its template.
struct Kind {
  std::string section;     // as the file spells it
  std::string extensions;  // lower-cased
  std::string template_text;
};

struct Settings {
  std::string href_extensions = ".zip;.lzh;";
  std::string href_template =
      "<p><a target=\"download\" "
      "href=\"#DIR1#/#NAME#\">#NAME#(#SIZE#bytes)</a>";
  std::string img_extensions = ".png;.jpg;.gif;";
  std::string img_template =
      "<p>#CRLF#<br><img src=\"#DIR1#/#NAME#\" width=#WIDTH# height=#HEIGHT#>";
  std::string video_extensions = ".mp4;.webm;.mov;.m4v;.mkv;";
  std::string video_template =
      "<p>#CRLF#<br><video src=\"#DIR1#/#NAME#\" width=#WIDTH# "
      "height=#HEIGHT# controls></video>";
  // Every other section that lists extensions, in the order the file gives
  // them; looked up after the three above.
  std::vector<Kind> own_kinds;
  // [site] Root: the site's root folders, separated by ";", each absolute
  // or relative to the settings file's folder.
  std::string site_roots;
};

// The sections of the kinds that come with the program, and the one that
// holds the site's roots.
inline constexpr char kHrefSection[] = "href";
inline constexpr char kImgSection[] = "img";
inline constexpr char kVideoSection[] = "video";
inline constexpr char kSiteSection[] = "site";

// The settings file, open from OpenSettingsFile on: where it is kept, and
// the settings as it gave them, in its own text, which is what it gets back.
struct SettingsFile {
  text::Text path;
  // Open until CompleteSettingsFile; none when memory ran out before it
  // could be opened.
  std::unique_ptr<platform::ProfileFile> profile;
  text::Encoded<Settings> stored;
};

// Locates the settings file beside the executable and opens it; touches no
// file. Never fails: without memory to open it, it is left unopened.
SettingsFile OpenSettingsFile(platform::Platform& platform);

// The settings in force for this run: their defaults, replaced by what
// `file` holds, the extension lists lower-cased. They come in UTF-8 when the
// file's text is, or when `run_encoding` is (so that they meet the arguments
// in one encoding), or when the settings file's path is and relative site
// roots start from it; else in the platform's own bytes. Never fails: what
// cannot be read keeps its default.
text::Encoded<Settings> ReadSettings(SettingsFile& file,
                                     const platform::Locale& locale,
                                     text::Encoding run_encoding);

// Writes back the settings ReadSettings found (the deleted ones come back,
// the lists lower-cased) and the help sections, then makes the file hold
// them. Never fails: a file that cannot be written is left as it was, and
// the outcome says why.
base::Result<platform::ProfileFile::Flushed> CompleteSettingsFile(
    SettingsFile& file, const platform::Locale& locale);

// What became of the settings file, for the trace.
struct SettingsFileReport {
  text::Text path;     // where it is kept
  bool found = false;  // whether there was a file to read
  // Rewritten, left as it was, or why not.
  base::Result<platform::ProfileFile::Flushed> written =
      base::Status::Failed(0);
};

// The executable's path with its extension replaced by ".ini": the path is
// cut before its last "." that comes after every separator in `separators`,
// then ".ini" is appended.
std::string SettingsFilePath(std::string_view executable_path,
                             std::string_view separators,
                             const text::CodePage& code_page);

}  // namespace tagclip::settings
