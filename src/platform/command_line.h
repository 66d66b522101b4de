// The arguments the program was started with (interface; one implementation
// per OS).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "text/encoding.h"

namespace tagclip::platform {

class CommandLine {
 public:
  virtual ~CommandLine() = default;
  // The arguments after the program's name, all in one encoding: the
  // platform's own bytes, or UTF-8 when some argument holds a character they
  // cannot (a Windows name beyond the ANSI code page).
  virtual text::Encoded<std::vector<std::string>> Arguments() const = 0;
};

// The arguments of this process; `argc` and `argv` are main's, where the
// system hands them over already split.
std::unique_ptr<CommandLine> MakeCommandLine(int argc, char** argv);

}  // namespace tagclip::platform
