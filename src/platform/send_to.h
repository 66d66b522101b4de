// The program's entry in the user's Send To menu: one shortcut named
// tagclip, to the program that files are dropped on (interface; one
// implementation per OS).
#pragma once

#include <memory>

#include "base/status.h"
#include "text/encoding.h"

namespace tagclip::platform {

// This base is for a system without such a menu: it offers nothing.
class SendTo {
 public:
  // Where the menu's entry points.
  enum class Points { kNowhere, kHere, kElsewhere };
  struct Entry {
    Points points = Points::kNowhere;
    // For kElsewhere, the program it points to (the platform's own bytes,
    // or UTF-8 beyond the ANSI code page); may be empty when it cannot be
    // read back.
    text::Text target;
  };

  virtual ~SendTo() = default;
  // Whether the system has the menu and the running program can be in it.
  virtual bool Offered() const { return false; }
  // The entry as it stands; fails when the menu cannot be looked at.
  virtual base::Result<Entry> Find() const { return base::Status::Failed(0); }
  // Makes the entry point to the running program, in place of one that
  // points elsewhere.
  virtual base::Status Add() { return base::Status::Failed(0); }
  // Takes the entry out.
  virtual base::Status Remove() { return base::Status::Failed(0); }
};

std::unique_ptr<SendTo> MakeSendTo();

}  // namespace tagclip::platform
