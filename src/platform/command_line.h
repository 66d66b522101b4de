// The arguments the program was started with (interface; one implementation
// per OS).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tagclip::platform {

class CommandLine {
 public:
  virtual ~CommandLine() = default;
  // The arguments after the program's name, as ANSI byte strings.
  virtual std::vector<std::string> Arguments() const = 0;
};

// The arguments of this process; `argc` and `argv` are main's, where the
// system hands them over already split.
std::unique_ptr<CommandLine> MakeCommandLine(int argc, char** argv);

}  // namespace tagclip::platform
