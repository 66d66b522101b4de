// The Windows clipboard: CF_TEXT handed over from a movable global block,
// owned by a hidden window, every handle in a wrapper that frees it (Win32).
#include "platform/clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

// SetClipboardData fails after EmptyClipboard when the clipboard was opened
// with no owner window, so a console program makes a hidden one.
class OwnerWindow {
 public:
  OwnerWindow()
      : hwnd_(::CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0,
                                0, 0, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr)) {}
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  ~OwnerWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
  }
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// The clipboard, open for this process for the object's lifetime.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner)
      : open_(win32::System().OpenClipboard(owner) != 0) {}
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (open_) ::CloseClipboard();
  }
  bool is_open() const { return open_; }

 private:
  bool open_;
};

// A global memory block, freed unless the system has taken it over.
class GlobalBlock {
 public:
  explicit GlobalBlock(SIZE_T size)
      : handle_(
            win32::System().GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size)) {}
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() {
    if (handle_) ::GlobalFree(handle_);
  }
  HGLOBAL get() const { return handle_; }
  void Release() { handle_ = nullptr; }

 private:
  HGLOBAL handle_;
};

// A locked global block, unlocked on every path.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL block)
      : block_(block),
        bytes_(static_cast<char*>(win32::System().GlobalLock(block))) {}
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  ~GlobalLockGuard() {
    if (bytes_) ::GlobalUnlock(block_);
  }
  char* bytes() const { return bytes_; }

 private:
  HGLOBAL block_;
  char* bytes_;
};

class Win32Clipboard final : public Clipboard {
 public:
  base::Status PutText(const std::string& text) override {
    OwnerWindow owner;
    OpenedClipboard clipboard(owner.get());
    if (!clipboard.is_open()) return win32::LastError();

    GlobalBlock block(text.size() + 1);
    if (!block.get())
      return base::Status::Failed(ERROR_NOT_ENOUGH_MEMORY, true);
    {
      GlobalLockGuard lock(block.get());
      if (!lock.bytes())
        return base::Status::Failed(ERROR_NOT_ENOUGH_MEMORY, true);
      std::memcpy(lock.bytes(), text.c_str(), text.size() + 1);
    }
    if (!win32::System().EmptyClipboard()) return win32::LastError();
    if (!win32::System().SetClipboardData(CF_TEXT, block.get()))
      return win32::LastError();
    block.Release();  // the system owns it now
    return {};
  }
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<Win32Clipboard>();
}

}  // namespace tagclip::platform
