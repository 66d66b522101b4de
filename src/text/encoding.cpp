// Whether text goes beyond ASCII (portable).
#include "text/encoding.h"

namespace tagclip::text {

bool HasNonAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  return false;
}

}  // namespace tagclip::text
