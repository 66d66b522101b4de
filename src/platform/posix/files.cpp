// File existence and size from stat, plain files opened for reading, and
// full paths made by the text alone (POSIX).
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/posix/full_path.h"
#include "platform/posix/syscall.h"

namespace tagclip::platform {
namespace {

using posix::Fd;

// How long a file waits, in all, for a descriptor another thread gives back.
constexpr std::chrono::seconds kDescriptorWait{10};

// The run's own open files, so that a thread that the system refuses a
// descriptor (all the process may have are open) can wait for another
// thread to give one back, instead of taking the file for unreadable. Each
// examining thread has a table of its own where the system allows it, so
// the wait matters where the system's own descriptors run out, or where the
// threads share the process's table. The
// counts are atomic and a close takes the lock and wakes only while a thread
// waits: the threads share the files without waiting for each other.
class OpenFiles {
 public:
  // Counted before the open is asked for, so that a thread refused a
  // descriptor never finds none of the run's files open while another
  // thread is just being given one.
  void Opening() { open_.fetch_add(1); }
  // The open counted was refused: no descriptor to give back.
  void Refused() {
    open_.fetch_sub(1);
    WakeWaiting();
  }
  void Closed() {
    open_.fetch_sub(1);
    closes_.fetch_add(1);
    WakeWaiting();
  }
  std::uint64_t Closes() const { return closes_.load(); }
  // Waits until a file is closed after the `closes`-th close, until
  // `deadline`; false when none of the run's files is open (the shortage is
  // not the run's), or none was closed in time.
  bool WaitForClose(std::uint64_t closes,
                    std::chrono::steady_clock::time_point deadline) {
    // Counted before the counts are looked at, and they are changed before
    // the closing thread looks at this one (all in one order, the atomics'
    // default): either the close sees a waiter and wakes it, or the waiter
    // sees the close.
    waiting_.fetch_add(1);
    std::unique_lock<std::mutex> lock(guard_);
    const bool closed = closed_.wait_until(lock, deadline, [&] {
      return closes_.load() != closes || open_.load() == 0;
    }) && closes_.load() != closes;
    waiting_.fetch_sub(1);
    return closed;
  }

 private:
  void WakeWaiting() {
    if (waiting_.load() == 0) return;
    // Taken and given back, so that a waiter between its look at the counts
    // and its sleep is asleep when woken.
    { std::lock_guard<std::mutex> lock(guard_); }
    closed_.notify_all();
  }

  std::atomic<std::size_t> open_{0};
  std::atomic<std::uint64_t> closes_{0};
  std::atomic<unsigned> waiting_{0};
  std::mutex guard_;
  std::condition_variable closed_;
};

class PosixReadableFile final : public ReadableFile {
 public:
  // `open_files` has counted the file already (Opening).
  PosixReadableFile(Fd fd, OpenFiles& open_files)
      : fd_(std::move(fd)), open_files_(open_files) {}
  ~PosixReadableFile() override {
    fd_.Close();
    open_files_.Closed();
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer,
                     std::size_t n) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      return 0;
    // A failed read ends the picture's header early, which the reader takes
    // for a damaged picture.
    return posix::ReadAt(fd_.get(), buffer, n, static_cast<off_t>(offset))
        .value_or(0);
  }
  // Not asked of the system: the reads tell where the file ends.
  std::optional<std::uint64_t> Size() const override { return std::nullopt; }

 private:
  Fd fd_;
  OpenFiles& open_files_;
};

// The working folder as the user reached it: $PWD, which the shell keeps
// with the symbolic links the user went through, when it names the working
// folder; otherwise the system's own name for it.
base::Result<std::string> WorkingFolder() {
  const char* pwd = std::getenv("PWD");
  struct stat here, there;
  if (pwd != nullptr && pwd[0] == '/' &&
      posix::System().stat(".", &here) == 0 &&
      posix::System().stat(pwd, &there) == 0 && here.st_dev == there.st_dev &&
      here.st_ino == there.st_ino)
    return std::string(pwd);
  std::string folder(256, '\0');
  while (posix::System().getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return posix::LastError();
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

class PosixFiles final : public Files {
 public:
  base::Result<FileStatus> Stat(const std::string& path) const override {
    struct stat st;
    if (path.empty()) return base::Status::Failed(ENOENT);
    if (posix::System().stat(path.c_str(), &st) != 0) return posix::LastError();
    FileStatus status;
    // Folders, FIFOs, sockets and devices are skipped: opening a FIFO could
    // block for ever.
    status.is_regular_file = S_ISREG(st.st_mode);
    status.is_folder = S_ISDIR(st.st_mode);
    if (status.is_regular_file && st.st_size >= 0)
      status.size = static_cast<std::uint64_t>(st.st_size);
    return status;
  }

  bool EntryExists(const std::string& path) const override {
    struct stat st;
    return !path.empty() && posix::System().lstat(path.c_str(), &st) == 0;
  }

  base::Result<std::unique_ptr<ReadableFile>> OpenForReading(
      const std::string& path) const override {
    if (path.empty()) return base::Status::Failed(ENOENT);
    // The existence test has found a plain file here. Should something else
    // have taken its place since, O_NONBLOCK keeps a FIFO from making the
    // open or a read wait, and reads from a FIFO or a folder fail; so no
    // second stat is paid for on every picture.
    const auto deadline = std::chrono::steady_clock::now() + kDescriptorWait;
    for (;;) {
      const std::uint64_t closes = open_files_.Closes();
      open_files_.Opening();
      base::Result<Fd> fd = posix::Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
      if (fd) {
        try {
          return std::unique_ptr<ReadableFile>(
              std::make_unique<PosixReadableFile>(std::move(*fd), open_files_));
        } catch (...) {
          fd->Close();
          open_files_.Closed();
          throw;
        }
      }
      open_files_.Refused();
      const int error = fd.status().error();
      if (error != EMFILE && error != ENFILE) return fd.status();
      // No descriptor to be had says nothing of the file.
      if (!open_files_.WaitForClose(closes, deadline))
        return base::Status::Failed(error, /*out_of_memory=*/true);
    }
  }

  base::Result<std::string> FullPath(const std::string& path) const override {
    if (path.starts_with('/')) return posix::NormalisePath("/", path);
    // The run does not change its working folder: it is asked for once,
    // whichever thread asks first.
    std::call_once(working_folder_once_,
                   [this] { working_folder_ = WorkingFolder(); });
    if (!*working_folder_) return working_folder_->status();
    return posix::NormalisePath(**working_folder_, path);
  }

  std::string_view PathSeparators() const override { return "/"; }

 private:
  mutable OpenFiles open_files_;
  mutable std::once_flag working_folder_once_;
  mutable std::optional<base::Result<std::string>> working_folder_;
};

}  // namespace

std::unique_ptr<Files> MakeFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace tagclip::platform
