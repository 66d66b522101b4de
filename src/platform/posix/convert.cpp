// Code-set conversion with iconv (POSIX).
#include "platform/posix/convert.h"

#include <iconv.h>
#include <langinfo.h>

namespace tagclip::platform::posix {

std::optional<std::string> Convert(std::string_view in, const char* from,
                                   const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  if (r != static_cast<std::size_t>(-1))
    r = iconv(cd, nullptr, nullptr, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

std::string LocaleCodeset() { return nl_langinfo(CODESET); }

}  // namespace tagclip::platform::posix
