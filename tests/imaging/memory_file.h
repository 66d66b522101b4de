// A picture file held in memory, counting what is read of it (portable; for
// tests).
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/files.h"

namespace tagclip::imaging {

// Serves reads from a string it owns through the platform's file interface; each ReadAt also
// updates two running totals that a test can query afterwards.
class MemoryFile final : public platform::ReadableFile {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    ++reads_;
    // Adds the length asked for, not delivered: 100 bytes at offset 8 of a 10-byte file add 100
    // but return 2.
    requested_ += n;
    // Without this check, an offset past the end would make the unsigned subtraction below wrap to
    // a huge length.
    if (offset >= bytes_.size()) return 0;
    std::size_t got = std::min<std::size_t>(n, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, got);
    return got;
  }
  std::optional<std::uint64_t> Size() const override { return bytes_.size(); }

  int reads() const { return reads_; }
  std::uint64_t requested() const { return requested_; }

 private:
  std::string bytes_;
  int reads_ = 0;
  std::uint64_t requested_ = 0;
};

}  // namespace tagclip::imaging
