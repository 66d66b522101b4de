// The running program: its executable's path and name, and where its code
// lies (interface; one implementation per OS).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/status.h"
#include "text/encoding.h"

namespace tagclip::platform {

class Process {
 public:
  virtual ~Process() = default;
  // The running executable's full path, read whole however long, in the
  // platform's own bytes, or in UTF-8 for a Windows path beyond the ANSI
  // code page; fails when the system cannot tell it.
  virtual base::Result<text::Text> ExecutablePath() const = 0;
  // The executable's file name, without its folder.
  virtual std::string ModuleName() const = 0;
  // `code` as an offset from the executable's load address.
  virtual std::uintptr_t ModuleOffset(const void* code) const = 0;
};

// Reads what it needs of the running program once.
std::unique_ptr<Process> MakeProcess();

}  // namespace tagclip::platform
