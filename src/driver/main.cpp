// The program's entry.
#include "driver/program.h"

int main(int argc, char** argv) {
  return tagclip::driver::RunProgram(argc, argv);
}
