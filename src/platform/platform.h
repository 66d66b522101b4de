// Every service of the OS that the program uses, handed to the driver as one
// argument so that tests can pass an in-memory platform.
#pragma once

#include "platform/clipboard.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/send_to.h"
#include "platform/workers.h"

namespace tagclip::platform {

struct Platform {
  const CommandLine& command_line;
  const Files& files;
  const Locale& locale;
  Clipboard& clipboard;
  Console& console;
  const Process& process;
  Profiles& profiles;
  Workers& workers;
  SendTo& send_to;
};

}  // namespace tagclip::platform
