// The whole program over the real platform: its services made, then one run
// (portable; linked with the platform layer of the OS).
#pragma once

namespace tagclip::driver {

// main's work; returns the exit code. Any failure, while the services are
// made too, ends as the report and exit code 1.
int RunProgram(int argc, char** argv);

}  // namespace tagclip::driver
