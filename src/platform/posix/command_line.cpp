// The arguments of the process, already split by the shell or the desktop
// (POSIX).
#include "platform/command_line.h"

namespace tagclip::platform {
namespace {

// The strings are made when asked for, from main's own: a run of thousands
// of files copies them once.
class PosixCommandLine final : public CommandLine {
 public:
  PosixCommandLine(int argc, char** argv) : argc_(argc), argv_(argv) {}
  text::Encoded<std::vector<std::string>> Arguments() const override {
    text::Encoded<std::vector<std::string>> arguments;
    if (argc_ > 1) arguments.value.reserve(static_cast<std::size_t>(argc_ - 1));
    for (int i = 1; i < argc_; ++i) arguments.value.emplace_back(argv_[i]);
    return arguments;
  }

 private:
  int argc_;
  char** argv_;
};

}  // namespace

std::unique_ptr<CommandLine> MakeCommandLine(int argc, char** argv) {
  return std::make_unique<PosixCommandLine>(argc, argv);
}

}  // namespace tagclip::platform
