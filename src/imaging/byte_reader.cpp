// Small reads at known offsets of a picture file, through one cached window
// and within a fixed budget of bytes (portable).
#include "imaging/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace tagclip::imaging {

// Serves small reads at any offset from one window of the file, refilled when it does not hold all
// the bytes wanted. The integer readers pass through Unsigned, Read and ReadUpTo; only a miss
// there calls Fill, which spends the budget. The file's length is asked for once and may stay
// unknown.
ByteReader::ByteReader(platform::ReadableFile& file)
    : file_(file), file_size_(file.Size()) {}

bool ByteReader::Fill(std::uint64_t offset) {
  // Emptied first, so that after a failed fetch no later read is served old bytes.
  window_length_ = 0;
  if (file_size_ && offset >= *file_size_) return false;
  // Every fetch counts as a whole window, however little of the file is left,
  // so that the budget bounds the number of system reads too.
  if (kBudget - fetched_ < kWindow) return false;
  fetched_ += kWindow;
  std::uint64_t want = kWindow;
  if (file_size_) want = std::min(want, *file_size_ - offset);
  window_offset_ = offset;
  window_length_ =
      file_.ReadAt(offset, window_.data(), static_cast<std::size_t>(want));
  window_length_ = std::min<std::size_t>(window_length_, want);
  return window_length_ > 0;
}

std::size_t ByteReader::ReadUpTo(std::uint64_t offset, void* out,
                                 std::size_t n) {
  n = std::min(n, kWindow);
  if (n == 0) return 0;
  // The first test keeps the unsigned subtractions from wrapping. A read across the window's end
  // refetches: with bytes 0 to 4095 held, 4 bytes at 4094 move the window to 4094.
  bool cached = offset >= window_offset_ &&
                offset - window_offset_ < window_length_ &&
                window_length_ - (offset - window_offset_) >= n;
  if (!cached && !Fill(offset)) return 0;
  std::size_t start = static_cast<std::size_t>(offset - window_offset_);
  std::size_t got = std::min(n, window_length_ - start);
  std::memcpy(out, window_.data() + start, got);
  return got;
}

bool ByteReader::Read(std::uint64_t offset, void* out, std::size_t n) {
  // A failed read may still have written the first bytes to `out`.
  return n <= kWindow && ReadUpTo(offset, out, n) == n;
}

std::optional<std::uint64_t> ByteReader::Unsigned(std::uint64_t offset,
                                                  std::size_t n,
                                                  Endian endian) {
  unsigned char bytes[8];
  if (!Read(offset, bytes, n)) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Takes the most significant byte first in either order: 34 12 read as little-endian gives
    // 0x1234.
    std::size_t at = endian == Endian::kBig ? i : n - 1 - i;
    value = (value << 8) | bytes[at];
  }
  return value;
}

namespace {

template <typename T>
std::optional<T> Narrow(std::optional<std::uint64_t> value) {
  if (!value) return std::nullopt;
  // Loses nothing, since callers read only as many bytes as T holds.
  return static_cast<T>(*value);
}

}  // namespace

std::optional<std::uint8_t> ByteReader::U8(std::uint64_t offset) {
  return Narrow<std::uint8_t>(Unsigned(offset, 1, Endian::kBig));
}
std::optional<std::uint16_t> ByteReader::U16(std::uint64_t offset,
                                             Endian endian) {
  return Narrow<std::uint16_t>(Unsigned(offset, 2, endian));
}
std::optional<std::uint32_t> ByteReader::U32(std::uint64_t offset,
                                             Endian endian) {
  return Narrow<std::uint32_t>(Unsigned(offset, 4, endian));
}
std::optional<std::uint64_t> ByteReader::U64(std::uint64_t offset,
                                             Endian endian) {
  return Unsigned(offset, 8, endian);
}

}  // namespace tagclip::imaging
