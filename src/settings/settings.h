// The four settings: which extensions belong to each kind, and each kind's
// template, and the settings file they come from (portable).
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "text/ansi.h"
#include "text/encoding.h"

namespace tagclip::settings {

// The name the settings file takes when the executable's path is unknown.
inline constexpr char kProgramName[] = "tagclip";

struct Settings {
  std::string href_extensions = ".zip;.lzh;";
  std::string href_template =
      "<p><a target=\"download\" "
      "href=\"#DIR1#/#NAME#\">#NAME#(#SIZE#bytes)</a>";
  std::string img_extensions = ".png;.jpg;.gif;";
  std::string img_template =
      "<p>#CRLF#<br><img src=\"#DIR1#/#NAME#\" width=#WIDTH# height=#HEIGHT#>";
  // The encoding of the four: the settings file's.
  text::Encoding encoding = text::Encoding::kCodePage;
};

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
