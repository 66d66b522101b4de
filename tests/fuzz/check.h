// The fuzz targets' check: a rule that fails ends the run, naming itself
// (portable; libFuzzer).
#pragma once

#include <cstdio>
#include <cstdlib>

#define CHECK(ok)                                                   \
  do {                                                              \
    if (!(ok)) {                                                    \
      std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #ok); \
      std::abort();                                                 \
    }                                                               \
  } while (0)
