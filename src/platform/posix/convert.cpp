// Code-set conversion with iconv (POSIX).
#include "platform/posix/convert.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <new>

#include "text/utf8.h"

namespace tagclip::platform::posix {

std::optional<std::string> Convert(std::string_view in, const char* from,
                                   const char* to) {
  iconv_t cd = iconv_open(to, from);
  // No memory for the converter, or no converter at all: nothing converted
  // may stand in for the text.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::bad_alloc();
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

namespace {

// Whether UTF-8 text holds a C1 control (U+0080 to U+009F): glibc's EUC-JP
// and ISO-8859-1 take every byte from 0x80 to 0x9F for one, so bytes of
// another encoding (CP932's lead bytes) convert without an error.
bool HasC1Control(std::string_view utf8) {
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
    if (utf8[i] == '\xC2' && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
      return true;
  return false;
}

}  // namespace

std::string LinesInUtf8(std::string_view text, const char* codeset) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    if (!text::IsUtf8(line)) {
      std::optional<std::string> converted = Convert(line, codeset, "UTF-8");
      if (converted && !HasC1Control(*converted)) {
        out += *converted;
        continue;
      }
    }
    out += line;
  }
  return out;
}

std::string LocaleCodeset() { return nl_langinfo(CODESET); }

bool IsMultiByteCodeset(std::string_view codeset) {
  // As nl_langinfo names them for the locales glibc makes.
  static constexpr std::array<std::string_view, 10> kMultiByte = {
      "EUC-JP", "SHIFT_JIS", "SJIS",       "GB18030", "GBK",
      "GB2312", "BIG5",      "BIG5-HKSCS", "EUC-KR",  "EUC-TW"};
  for (std::string_view name : kMultiByte)
    if (codeset == name) return true;
  return false;
}

}  // namespace tagclip::platform::posix
