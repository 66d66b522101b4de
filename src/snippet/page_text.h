// The forms a file's facts take inside a web page: a URL path segment, HTML
// text, and the size in CSS pixels of a high-density picture (portable).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/ansi.h"

namespace tagclip::snippet {

// Appends `value` as one segment of a relative URL: every byte that would
// end, cut or change the URL (control bytes, blank, '"', '#', '%', '&', '\'',
// ':', '<', '>', '?', '\\', '`', DEL) as "%XX"; every other byte as it is,
// so that the page's own charset reads a CP932 or UTF-8 name. The second byte
// of a double-byte character is part of its character and stays. In UTF-8
// text a byte outside a valid sequence (a Latin-1 or Shift_JIS name on a
// Linux disk) is "%XX" too: a page would read it as U+FFFD, and the
// browser's URL would name another file.
//
// With `keeps`, `value` is UTF-8: a character beyond ASCII that `keeps` turns
// down (one the ANSI code page lacks) goes as "%XX" of each of its bytes, so
// that the link is whole in both the Unicode and the ANSI text.
using KeepsCharacter = std::function<bool(std::string_view)>;
void AppendUrlSegment(std::string_view value, const text::CodePage& cp,
                      std::string& out, const KeepsCharacter& keeps = {});

// Appends a folder's name as AppendUrlSegment does, and the empty name the
// folders above a root have as ".": "#DIR2_URL#/#DIR1_URL#/" must never
// begin a URL with "//", which a browser reads as a host name.
void AppendUrlFolder(std::string_view folder, const text::CodePage& cp,
                     std::string& out, const KeepsCharacter& keeps = {});

// Appends `value` as HTML text, in an element or a quoted attribute: '&',
// '<', '>', '"' and '\'' as character references; every other byte, and every
// double-byte character, as it is.
void AppendHtmlText(std::string_view value, const text::CodePage& cp,
                    std::string& out);

// 2 or 3 for a name ending in "@2x" or "@3x" (in any case) before its
// extension, the mark of a picture made for screens of that density; 1
// otherwise. An '@' that is the second byte of a double-byte character (the
// CP932 blank is 0x81 0x40) is no mark.
int PixelDensity(std::string_view name_without_extension,
                 const text::CodePage& cp);

// A picture's size in CSS pixels: its pixels over the density, rounded down
// as browsers report a density-corrected natural size.
std::int32_t CssPixels(std::int32_t pixels, int density);

}  // namespace tagclip::snippet
