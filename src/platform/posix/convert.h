// Code-set conversion with iconv, for the POSIX layer's texts (POSIX).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tagclip::platform::posix {

// `in` converted between two code sets; nothing when `in` is no text of
// `from` or has a character `to` lacks. Throws std::bad_alloc when no
// converter can be had (memory, or none for these code sets).
std::optional<std::string> Convert(std::string_view in, const char* from,
                                   const char* to);

// `text` with each line (up to its CR or LF) that is not UTF-8 but is text of
// `codeset` converted to UTF-8; every other line as it is. A line whose
// conversion holds a C1 control is no text of `codeset`.
std::string LinesInUtf8(std::string_view text, const char* codeset);

// The code set of the locale in force (nl_langinfo).
std::string LocaleCodeset();

// Whether `codeset` is one of the multi-byte encodings of East Asian
// locales (EUC-JP, Shift_JIS, GB18030, Big5, EUC-KR and their kin), in
// which a line that is valid text is rarely anything else: in a single-byte
// code set every byte string is valid text, so validity tells nothing.
bool IsMultiByteCodeset(std::string_view codeset);

}  // namespace tagclip::platform::posix
