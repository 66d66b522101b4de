// The program's one way of ending a run early: a failure that nothing
// catches, reported on standard output with exit code 1 (portable).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/console.h"

namespace tagclip::driver {

class Failure : public std::runtime_error {
 public:
  // `class_name` names the kind of failure in the report ("Exception");
  // `message` is in the ANSI code page.
  // `notice`, when it has a title, is what a person at the desktop is told
  // in the report's place.
  [[gnu::noinline]] Failure(std::string class_name, const std::string& message,
                            platform::Notice notice = {})
      : std::runtime_error(message),
        class_name_(std::move(class_name)),
        notice_(std::move(notice)),
        address_(__builtin_return_address(0)) {}

  const std::string& class_name() const { return class_name_; }
  std::string message() const { return what(); }
  const platform::Notice& notice() const { return notice_; }
  // Where in the program the failure was raised.
  const void* address() const { return address_; }

 private:
  std::string class_name_;
  platform::Notice notice_;
  const void* address_;
};

}  // namespace tagclip::driver
