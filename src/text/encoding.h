// Which encoding a run's text is in (the platform's own bytes, or UTF-8 for
// what they cannot hold), and text that carries its encoding with it
// (portable).
#pragma once

#include <string>

namespace tagclip::text {

enum class Encoding {
  // The bytes the platform gives and takes as they are: the ANSI code page on
  // Windows, file names' own bytes elsewhere.
  kCodePage,
  // UTF-8, for Windows names and settings the ANSI code page cannot hold.
  kUtf8,
};

// A value made of text (a string, a list of them, the settings) together
// with the one encoding all of its text is in.
template <typename Value>
struct Encoded {
  Value value;
  Encoding encoding = Encoding::kCodePage;
};

// One string and its encoding.
using Text = Encoded<std::string>;

}  // namespace tagclip::text
