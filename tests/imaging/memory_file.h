// Picture and video files held in memory, counting what is read of them
// (portable; for tests).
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

// A file of 2^40 bytes that repeats `pattern` after `head`, made on demand,
// counting what is asked of it.
class EndlessFile final : public platform::ReadableFile {
 public:
  EndlessFile(std::string head, std::string pattern)
      : head_(std::move(head)), pattern_(std::move(pattern)) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    ++reads_;
    requested_ += n;
    auto* out = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t at = offset + i;
      out[i] = at < head_.size()
                   ? head_[at]
                   : pattern_[(at - head_.size()) % pattern_.size()];
    }
    return n;
  }
  std::optional<std::uint64_t> Size() const override {
    return std::uint64_t{1} << 40;
  }
  int reads_ = 0;
  std::uint64_t requested_ = 0;

 private:
  std::string head_;
  std::string pattern_;
};

}  // namespace tagclip::imaging
