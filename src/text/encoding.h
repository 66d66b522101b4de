// Which encoding a run's text is in: the platform's own bytes, or UTF-8 for
// what they cannot hold (portable).
#pragma once

namespace tagclip::text {

enum class Encoding {
  // The bytes the platform gives and takes as they are: the ANSI code page on
  // Windows, file names' own bytes elsewhere.
  kCodePage,
  // UTF-8, for Windows names and settings the ANSI code page cannot hold.
  kUtf8,
};

}  // namespace tagclip::text
