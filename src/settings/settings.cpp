// The settings in force for a run (portable).
#include "settings/settings.h"

namespace tagclip::settings {

Settings LoadSettings(platform::Platform&) { return Settings(); }

}  // namespace tagclip::settings
