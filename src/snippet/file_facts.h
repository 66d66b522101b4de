// The facts a snippet is made of: pieces of the path, the kind test and the
// size text (portable).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/ansi.h"

namespace tagclip::snippet {

// How a platform writes paths: the separators between components, the first
// of them being the one that stands between a folder and a name ("\\:" on
// Windows, where the colon ends a drive prefix; "/" elsewhere).
struct PathRules {
  std::string_view separators;
  text::CodePage code_page;
  char folder_separator() const { return separators.front(); }
};

std::string PathFileName(std::string_view path, const PathRules& rules);
std::string PathFolder(std::string_view path, const PathRules& rules);
std::string PathExtension(std::string_view path, const PathRules& rules);

enum class FileKind { kHref, kImg, kNone };

// Plain substring search of the lower-cased extension in each list, the
// download-link list first. The lists arrive lower-cased. No extension, or
// "." alone, is of no kind.
FileKind FindKind(std::string_view extension, std::string_view href_extensions,
                  std::string_view img_extensions, const text::CodePage& cp);

// The same test over any number of lists, in the order given: the index of
// the first list the lower-cased extension occurs in, none when it occurs in
// none (or is empty or "." alone).
std::optional<std::size_t> FindKind(std::string_view extension,
                                    std::span<const std::string_view> lists,
                                    const text::CodePage& cp);

// "#,##0": decimal digits with `group_separator` between groups of three
// (none when it is empty). An unknown size gives the empty text.
std::string FormatByteCount(std::optional<std::uint64_t> count,
                            std::string_view group_separator);

// The size in decimal units for readers: "0 bytes", "1 byte", "999 bytes",
// then "1.2 KB", "9.9 MB", "10 MB", "340 KB", "999 GB" (KB, MB, GB, TB, PB,
// EB of 1000 each): one decimal below ten of a unit, none from ten on,
// rounded to the nearest, half up. An unknown size gives the empty text.
std::string FormatReadableSize(std::optional<std::uint64_t> count,
                               std::string_view decimal_separator);

// A length in seconds as a video's own controls show it: m:ss below an
// hour, h:mm:ss from one on, the part of a second dropped (a 59.9 s clip
// plays as 0:59 until it ends). No length, or one that is not a finite
// number of seconds from 0 on (a live stream's), gives the empty text.
std::string FormatDuration(std::optional<double> seconds);

// Everything a template can show of one accepted file; the forms for pages
// are made from these (snippet/page_text.h).
struct FileFacts {
  std::string name;                    // #NAME#
  std::string name_without_extension;  // #NAME_NO_EXT#
  std::string size;                    // #SIZE#
  std::optional<std::uint64_t> bytes;  // #SIZE_READABLE#, when known
  std::string dir1;                    // #DIR1#
  std::string dir2;                    // #DIR2#
  std::int32_t width = 0;              // #WIDTH#
  std::int32_t height = 0;             // #HEIGHT#
  std::optional<double> duration;      // #DURATION#, in seconds
  std::string path_url;                // #PATH_URL#, made by the driver
};

// Name and folder names from the path's text alone, size text from `size`
// with the locale's `group_separator` (its bytes, empty for none).
FileFacts TakeFileFacts(std::string_view path,
                        std::optional<std::uint64_t> size,
                        const PathRules& rules,
                        std::string_view group_separator);

}  // namespace tagclip::snippet
