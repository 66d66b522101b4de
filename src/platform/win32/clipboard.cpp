// The Windows clipboard: the text as CF_TEXT, as CF_UNICODETEXT converted
// from the ANSI code page (or, for UTF-8 text, exact in CF_UNICODETEXT and
// without look-alikes in CF_TEXT), and CF_LOCALE, handed over in one opening
// from movable global blocks, owned by a hidden window, every handle in a
// wrapper that frees it (Win32).
#include "platform/clipboard.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/win32/convert.h"
#include "platform/win32/syscall.h"

namespace tagclip::platform {
namespace {

// The owner window's class, the program's own: a system class such as
// "STATIC" is taken from the common controls that the manifest asks for,
// which under Wine loads and themes comctl32 first (about 30 ms).
const char* OwnerClass() {
  static const char* const name = [] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = win32::System().GetModuleHandleA(nullptr);
    wc.lpszClassName = "tagclip clipboard owner";
    if (win32::System().RegisterClassExA(&wc) != 0 ||
        ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
      return wc.lpszClassName;
    return "STATIC";
  }();
  return name;
}

// SetClipboardData fails after EmptyClipboard when the clipboard was opened
// with no owner window, so a console program makes a hidden one.
class OwnerWindow {
 public:
  OwnerWindow()
      // A message-only window: nothing on the screen or the taskbar, and
      // under Wine about 20 ms cheaper to make than a hidden popup.
      : hwnd_(win32::System().CreateWindowExA(
            0, OwnerClass(), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
            win32::System().GetModuleHandleA(nullptr), nullptr)) {}
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  ~OwnerWindow() {
    if (hwnd_) win32::System().DestroyWindow(hwnd_);
  }
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// Clipboard history and clipboard managers open the clipboard for a moment
// after every change: it is tried again every 25 ms for about a second.
constexpr DWORD kOpenRetryMs = 25;
constexpr DWORD kOpenPatienceMs = 1000;

// The clipboard, open for this process for the object's lifetime.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) {
    const DWORD start = win32::System().GetTickCount();
    while (!(open_ = win32::System().OpenClipboard(owner) != 0)) {
      if (win32::System().GetTickCount() - start >= kOpenPatienceMs) break;
      win32::System().Sleep(kOpenRetryMs);
    }
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (open_) win32::System().CloseClipboard();
  }
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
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
    if (handle_) win32::System().GlobalFree(handle_);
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
    if (bytes_) win32::System().GlobalUnlock(block_);
  }
  char* bytes() const { return bytes_; }

 private:
  HGLOBAL block_;
  char* bytes_;
};

// A block holding `size` bytes from `data`; none when memory is short.
bool Fill(GlobalBlock& block, const void* data, std::size_t size) {
  if (!block.get()) return false;
  GlobalLockGuard lock(block.get());
  if (!lock.bytes()) return false;
  std::memcpy(lock.bytes(), data, size);
  return true;
}

// The locale that goes with the ANSI code page the text is in: the user's
// when it has that code page, otherwise the system's, which sets it.
LCID AnsiCodePageLocale() {
  LCID user = win32::System().GetUserDefaultLCID();
  char code_page[8] = {};
  if (win32::System().GetLocaleInfoA(user, LOCALE_IDEFAULTANSICODEPAGE,
                                     code_page, sizeof code_page) != 0 &&
      static_cast<UINT>(std::atoi(code_page)) == win32::System().GetACP())
    return user;
  return win32::System().GetSystemDefaultLCID();
}

class Win32Clipboard final : public Clipboard {
 public:
  // With CF_TEXT alone, Windows would make CF_UNICODETEXT itself with the
  // code page of the keyboard layout active at that moment, which garbles
  // double-byte names whenever that is not the ANSI code page's language.
  base::Status PutText(const std::string& text) override {
    return Put(text, win32::ToWide(text, CP_ACP));
  }

  // UTF-8 text goes on exact as CF_UNICODETEXT; CF_TEXT gets "?" for every
  // character the ANSI code page lacks, never a look-alike ("\\" for a yen
  // sign would turn a name into a path).
  base::Status PutEncodedText(const std::string& text,
                              text::Encoding encoding) override {
    if (encoding != text::Encoding::kUtf8) return PutText(text);
    const std::wstring wide = win32::ToWide(text, CP_UTF8);
    return Put(win32::FromWide(wide, CP_ACP), wide);
  }

  bool Held() const override { return held_; }

 private:
  base::Status Put(const std::string& text, const std::wstring& wide) {
    const LCID locale = AnsiCodePageLocale();

    OwnerWindow owner;
    OpenedClipboard clipboard(owner.get());
    held_ = !clipboard.is_open();
    if (held_) return win32::LastError();

    const SIZE_T wide_bytes = (wide.size() + 1) * sizeof(wchar_t);
    GlobalBlock ansi_block(text.size() + 1), wide_block(wide_bytes),
        locale_block(sizeof locale);
    if (!Fill(ansi_block, text.c_str(), text.size() + 1) ||
        !Fill(wide_block, wide.c_str(), wide_bytes) ||
        !Fill(locale_block, &locale, sizeof locale))
      return base::Status::Failed(ERROR_NOT_ENOUGH_MEMORY, true);

    if (!win32::System().EmptyClipboard()) return win32::LastError();
    // In this order, which EnumClipboardFormats gives back before any
    // format the system makes from them.
    for (auto [format, block] : {std::pair{CF_TEXT, &ansi_block},
                                 std::pair{CF_UNICODETEXT, &wide_block},
                                 std::pair{CF_LOCALE, &locale_block}}) {
      if (!win32::System().SetClipboardData(format, block->get()))
        return win32::LastError();
      block->Release();  // the system owns it now
    }
    return {};
  }

  bool held_ = false;
};

}  // namespace

std::unique_ptr<Clipboard> MakeClipboard() {
  return std::make_unique<Win32Clipboard>();
}

}  // namespace tagclip::platform
