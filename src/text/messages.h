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

// The notices of a run that copied nothing, shown where nobody reads
// standard output: the title, then why, then what to do.
extern const Message kNothingCopied;
// The clipboard held by another program (Windows), or refused; the
// system's words follow kClipboardRefused.
extern const Message kClipboardHeld;
extern const Message kClipboardHeldTodo;
extern const Message kClipboardRefused;
extern const Message kClipboardRefusedTodo;
// The clipboard tools (Linux): no display, none installed, or one that
// failed; the tool's name comes before kToolFailed and kToolNotStarted, its
// own words after them.
extern const Message kNoDisplay;
extern const Message kNoDisplayTodo;
extern const Message kNoTool;
extern const Message kNoToolTodo;
extern const Message kToolFailed;
extern const Message kToolNotStarted;
extern const Message kToolFailedTodo;
extern const Message kOutOfMemory;
extern const Message kOutOfMemoryTodo;
// Files given, no snippet made: one file, or kNothingMadeBefore, the count,
// kNothingMadeAfter; then a line per reason, each "<label>" count
// kCountAfter, the extensions after the first; then the extensions the
// settings know, and where to add one.
extern const Message kNothingMadeOne;
extern const Message kNothingMadeBefore;
extern const Message kNothingMadeAfter;
extern const Message kNoKindListed;
extern const Message kMissing;
extern const Message kFolders;
extern const Message kNotFiles;
extern const Message kCountAfter;
extern const Message kNoExtension;
extern const Message kKnownExtensions;
extern const Message kAddExtension;

}  // namespace messages
}  // namespace tagclip::text
