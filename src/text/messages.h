// Every text the program shows or writes of its own, each in Japanese (CP932
// bytes) and in English (ASCII) (portable).
#pragma once

#include <span>
#include <string_view>

namespace tagclip::text {

// One text in both languages. The Japanese is CP932, as the program always
// wrote it; each platform turns it into its own text where it shows it.
struct Message {
  std::string_view cp932;
  std::string_view english;
};

// One entry of the settings file's help sections: the key and the value in
// either language.
struct HelpEntry {
  std::string_view section;
  Message key;
  Message value;
};

namespace messages {

// The help sections of the settings file, in the order they are written.
std::span<const HelpEntry> SettingsHelp();

// The help: "Usage: " <program> " [FILE]...", then what the program does,
// the settings, and the two options.
extern const Message kUsage;
extern const Message kUsageFiles;
extern const Message kWhatItDoes;
extern const Message kSettings;
extern const Message kHelpOption;
extern const Message kVersionOption;

// The note of a run without files: how to use it, where its settings are.
extern const Message kDrop;
extern const Message kSettingsFile;

// The failure of a clipboard that cannot be had, in the report on standard
// output: always the Japanese, as the report always said it.
extern const Message kClipboardCannotBeOpened;

}  // namespace messages
}  // namespace tagclip::text
