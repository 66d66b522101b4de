// The outcome of an OS call as it leaves the platform layer: success, or the
// system's own error number (errno, GetLastError), kept for the trace
// (portable).
#pragma once

#include <optional>
#include <utility>

namespace tagclip::base {

class Status {
 public:
  // Success.
  Status() = default;
  // A failure with the system's error number; `out_of_memory` when the
  // system ran out of memory, or of another resource the run cannot do
  // without (file descriptors), which the core treats like its own memory.
  static Status Failed(int error, bool out_of_memory = false) {
    Status s;
    s.failed_ = true;
    s.error_ = error;
    s.out_of_memory_ = out_of_memory;
    return s;
  }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // 0 after success; a failure the system gave no number for has 0 too.
  int error() const { return error_; }
  bool out_of_memory() const { return out_of_memory_; }

 private:
  bool failed_ = false;
  int error_ = 0;
  bool out_of_memory_ = false;
};

// A value, or the failure that kept it from being made.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : status_(failure) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The value, or `fallback` after a failure.
  T value_or(T fallback) const { return ok() ? *value_ : std::move(fallback); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace tagclip::base
