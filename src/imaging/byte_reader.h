// Small reads at known offsets of a picture file, through one cached window
// and within a fixed budget of bytes (portable).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace tagclip::imaging {

enum class Endian { kLittle, kBig };

class ByteReader {
 public:
  // Bytes fetched from the file at a time; each fetch is one system read.
  static constexpr std::size_t kWindow = 4096;
  // No picture makes the reader fetch more than this of its file.
  static constexpr std::uint64_t kBudget = 1024 * 1024;

  explicit ByteReader(platform::ReadableFile& file);
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  // Copies exactly `n` bytes (at most kWindow) from `offset`; false when the
  // file is shorter, the read fails or the budget would be exceeded.
  bool Read(std::uint64_t offset, void* out, std::size_t n);
  // Like Read, but a file that ends early gives fewer bytes; returns how many.
  std::size_t ReadUpTo(std::uint64_t offset, void* out, std::size_t n);

  std::optional<std::uint8_t> U8(std::uint64_t offset);
  std::optional<std::uint16_t> U16(std::uint64_t offset, Endian endian);
  std::optional<std::uint32_t> U32(std::uint64_t offset, Endian endian);
  std::optional<std::uint64_t> U64(std::uint64_t offset, Endian endian);

  // The file's length, when the system could tell it.
  std::optional<std::uint64_t> FileSize() const { return file_size_; }

 private:
  std::optional<std::uint64_t> Unsigned(std::uint64_t offset, std::size_t n,
                                        Endian endian);
  // Makes the window start at `offset`; false when nothing could be fetched.
  bool Fill(std::uint64_t offset);

  platform::ReadableFile& file_;
  std::optional<std::uint64_t> file_size_;
  std::uint64_t fetched_ = 0;  // each fetch counted as a whole window
  std::uint64_t window_offset_ = 0;
  std::size_t window_length_ = 0;
  std::array<unsigned char, kWindow> window_;
};

}  // namespace tagclip::imaging
