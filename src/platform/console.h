// The console, for the report of a failure nothing caught (interface; one
// implementation per OS).
#pragma once

#include <memory>
#include <string_view>

namespace tagclip::platform {

class Console {
 public:
  virtual ~Console() = default;
  // The line break of the console's text ("\r\n" or "\n").
  virtual std::string_view LineBreak() const = 0;
  // Writes bytes to standard output, unconverted. There is nowhere to tell
  // that this failed, so it does not say.
  virtual void WriteOut(std::string_view bytes) = 0;
  // Called once a report is whole: where the output is no stream (the
  // Windows program without a console), shows what was written.
  virtual void Flush() {}
};

std::unique_ptr<Console> MakeConsole();

}  // namespace tagclip::platform
