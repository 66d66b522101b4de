/* A window that could own the clipboard, a popup or a message-only one,
   with or without putting a text on the clipboard through it.

   Usage: window.exe popup|message [clipboard] */
#include <string.h>
#include <windows.h>

int main(int argc, char **argv) {
  static const char text[] = "<p>x</p>\r\n";
  HWND parent =
      argc > 1 && strcmp(argv[1], "message") == 0 ? HWND_MESSAGE : NULL;
  HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 0, 0,
                           parent, NULL, GetModuleHandleA(NULL), NULL);
  if (!w) return 1;
  if (argc > 2) {
    if (!OpenClipboard(w)) return 1;
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    memcpy(GlobalLock(g), text, sizeof text);
    GlobalUnlock(g);
    if (!SetClipboardData(CF_TEXT, g)) return 1;
    CloseClipboard();
  }
  DestroyWindow(w);
  return 0;
}
