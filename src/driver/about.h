// What the program tells of itself: the help and the version for a lone
// "--help" or "--version", and a short note for a run without files where
// nobody reads standard output (portable).
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "settings/settings.h"

namespace tagclip::driver {

// For a lone "--help", "-h", "/?" or "--version" that names no entry of the
// file system: the help or the version on the console, and the exit code 0;
// the settings file is not touched. Nothing for any other run, which goes
// on as always (a file of that name gets its snippet).
std::optional<int> AnswerHelp(platform::Platform& platform);

// Whether the run shows the note below: it has no files, and nobody reads
// its standard output (the program double-clicked, or its launcher started
// without files).
bool ShowsAbout(const platform::Platform& platform);

// What the program does, how it is used, where its settings file is (and
// whether it could not be made or written) and its version, shown on the
// console as a note; where the system has a Send To menu, the note offers
// to put the program in it, or to take it out, and tells what was done.
void ShowAbout(platform::Platform& platform,
               const settings::SettingsFileReport& settings_file);

}  // namespace tagclip::driver
