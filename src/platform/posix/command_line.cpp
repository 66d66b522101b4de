// The arguments of the process, already split by the shell or the desktop
// (POSIX).
#include "platform/command_line.h"

namespace tagclip::platform {
namespace {

class PosixCommandLine final : public CommandLine {
 public:
  PosixCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.value.emplace_back(argv[i]);
  }
  text::Encoded<std::vector<std::string>> Arguments() const override {
    return arguments_;
  }

 private:
  text::Encoded<std::vector<std::string>> arguments_;
};

}  // namespace

std::unique_ptr<CommandLine> MakeCommandLine(int argc, char** argv) {
  return std::make_unique<PosixCommandLine>(argc, argv);
}

}  // namespace tagclip::platform
