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

// The help sections of the settings file: the [help] line it has always had,
// written first; then, after a line for each placeholder in [tag_help], the
// [help] lines that came later.
std::span<const HelpEntry> SettingsHelp();
std::span<const HelpEntry> LaterSettingsHelp();

// The [tag_help] line of each placeholder (snippet/placeholders.h).
extern const Message kNameHelp;
extern const Message kSizeHelp;
extern const Message kDir1Help;
extern const Message kDir2Help;
extern const Message kWidthHelp;
extern const Message kHeightHelp;
extern const Message kCrlfHelp;
extern const Message kNameUrlHelp;
extern const Message kDir1UrlHelp;
extern const Message kDir2UrlHelp;
extern const Message kNameHtmlHelp;
extern const Message kDir1HtmlHelp;
extern const Message kDir2HtmlHelp;
extern const Message kNameNoExtHelp;
extern const Message kNameNoExtHtmlHelp;
extern const Message kSizeReadableHelp;
extern const Message kWidthCssHelp;
extern const Message kHeightCssHelp;
extern const Message kDurationHelp;
extern const Message kPathUrlHelp;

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
// After the settings file's path, when there was no file and none could be
// made, or there is one that could not be written.
extern const Message kSettingsFileNotMade;
extern const Message kSettingsFileNotWritten;

// The Send To entry, offered in the note of tagclipw.exe: put in where there
// is none, taken out where it points to this program, pointed here where it
// points to another (kSendToPointsElsewhere, its path, kSendToMoveOffer);
// then what was done, or kSendToFailed and the system's words.
extern const Message kSendToAddOffer;
extern const Message kSendToRemoveOffer;
extern const Message kSendToPointsElsewhere;
extern const Message kSendToMoveOffer;
extern const Message kSendToAdded;
extern const Message kSendToMoved;
extern const Message kSendToRemoved;
extern const Message kSendToFailed;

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
