// The settings: which extensions belong to each kind of file and each kind's
// template, the site's roots, and the settings file they come from
// (portable).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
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
  // The encoding of the values above: the settings file's.
  text::Encoding encoding = text::Encoding::kCodePage;
  // The settings file's path, which relative roots start from, and its
  // encoding (the executable's path's).
  std::string file_path;
  text::Encoding file_path_encoding = text::Encoding::kCodePage;
};

// The sections of the kinds that come with the program, and the one that
// holds the site's roots.
inline constexpr char kHrefSection[] = "href";
inline constexpr char kImgSection[] = "img";
inline constexpr char kVideoSection[] = "video";
inline constexpr char kSiteSection[] = "site";

// What became of the settings file, for the trace.
struct SettingsFileReport {
  std::string path;  // where it is kept
  text::Encoding path_encoding = text::Encoding::kCodePage;
  bool found = false;  // whether there was a file to read
  // Rewritten, left as it was, or why not.
  base::Result<platform::ProfileFile::Flushed> written =
      base::Status::Failed(0);
};

// The settings in force for this run, read from the settings file, which is
// then rewritten with them and with its help sections. Never fails: what
// cannot be read keeps its default, a file that cannot be written is left as
// it was. Fills `report` when one is given.
Settings LoadSettings(platform::Platform& platform,
                      SettingsFileReport* report = nullptr);

// The executable's path with its extension replaced by ".ini": the path is
// cut before its last "." that comes after every separator in `separators`,
// then ".ini" is appended.
std::string SettingsFilePath(std::string_view executable_path,
                             std::string_view separators,
                             const text::CodePage& code_page);

}  // namespace tagclip::settings
