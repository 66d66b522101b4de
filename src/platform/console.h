// The console and the running process, for the report of a failure nothing
// caught (interface; one implementation per OS).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tagclip::platform {

class Console {
 public:
  virtual ~Console() = default;
  // The executable's file name, without its folder.
  virtual std::string ModuleName() const = 0;
  // `code` as an offset from the executable's load address.
  virtual std::uintptr_t ModuleOffset(const void* code) const = 0;
  // The line break of the console's text ("\r\n" or "\n").
  virtual std::string_view LineBreak() const = 0;
  // Writes bytes to standard output, unconverted.
  virtual void WriteOut(std::string_view bytes) = 0;
};

std::unique_ptr<Console> MakeConsole();

}  // namespace tagclip::platform
