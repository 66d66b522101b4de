// What a person at the desktop is told when a run copied nothing: a title,
// why, and what to do, in the user's language (portable).
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/locale.h"
#include "text/messages.h"

namespace tagclip::driver {

// One of the program's messages in the user's language, in UTF-8.
std::string Say(const platform::Locale& locale, const text::Message& message);

// The clipboard could not be had: who held it, or which tool failed and in
// its own words, or that no tool or display is there. `console` gives the
// system's words for an error number; `held`: another program held the
// system's clipboard.
platform::Notice ClipboardNotice(
    const platform::Locale& locale, const platform::Console& console,
    const std::vector<platform::ClipboardTool>& tools, const base::Status& put,
    bool held);

// Memory ran out; without a locale (it could not be made) in English.
platform::Notice MemoryNotice(const platform::Locale* locale);

// Why the files given made no snippet, in counts.
struct NothingMade {
  std::size_t given = 0;
  std::size_t missing = 0;
  std::size_t folders = 0;
  std::size_t not_files = 0;  // devices, sockets and the like
  std::size_t no_kind = 0;
  // The extensions no kind lists, each once whatever its case, in the
  // order met, lower-case (UTF-8).
  std::vector<std::string> extensions;

  void AddNoKind(std::string extension);
};

// `known`: each kind's extension list as the settings give it (";"
// between extensions); `settings_path`: where they are. Both UTF-8.
platform::Notice NothingMadeNotice(const platform::Locale& locale,
                                   const NothingMade& nothing,
                                   const std::vector<std::string>& known,
                                   const std::string& settings_path);

}  // namespace tagclip::driver
