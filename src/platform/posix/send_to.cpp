// No Send To menu: the desktops' own ways of opening files with a program
// take its place (POSIX).
#include "platform/send_to.h"

namespace tagclip::platform {

std::unique_ptr<SendTo> MakeSendTo() { return std::make_unique<SendTo>(); }

}  // namespace tagclip::platform
