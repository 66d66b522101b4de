/* A small Windows program the tests run under Wine beside tagclip: it reads
   the clipboard back, holds it open, puts a picture on it, keeps the desktop
   alive, and starts programs with an exact command line (Win32). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static HWND MakeWindow(void) {
  return CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "clipprobe", WS_POPUP, 0,
                         0, 1, 1, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

/* Another program may hold the clipboard for a moment: try for a while. */
static int OpenWithRetry(HWND owner) {
  for (int i = 0; i < 100; ++i) {
    if (OpenClipboard(owner)) return 1;
    Sleep(50);
  }
  return 0;
}

static void PumpFor(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  MSG msg;
  while ((LONG)(end - GetTickCount()) > 0) {
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

static int FileExists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

/* Makes an empty file, to tell the tests that something is ready. */
static void Touch(const char* path) {
  CloseHandle(CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, NULL));
}

/* Waits, pumping messages, until `stop_file` exists or `seconds` pass. */
static void WaitForFile(const char* stop_file, int seconds) {
  for (int i = 0; i < seconds * 20 && !FileExists(stop_file); ++i) PumpFor(50);
}

/* "formats N N ..." then "text HEX" (or "text none"). */
static int Read(void) {
  HWND owner = MakeWindow();
  if (!OpenWithRetry(owner)) {
    printf("error cannot-open\n");
    return 2;
  }
  printf("formats");
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
    printf(" %u", f);
  printf("\n");
  HANDLE h = GetClipboardData(CF_TEXT);
  const unsigned char* p = h ? (const unsigned char*)GlobalLock(h) : NULL;
  if (p) {
    printf("text ");
    for (; *p; ++p) printf("%02x", *p);
    printf("\n");
    GlobalUnlock(h);
  } else {
    printf("text none\n");
  }
  CloseClipboard();
  DestroyWindow(owner);
  return 0;
}

/* Replaces the clipboard's content with a 2x2 bitmap (CF_DIB) only. */
static int PutPicture(void) {
  HWND owner = MakeWindow();
  if (!OpenWithRetry(owner)) return 2;
  EmptyClipboard();
  SIZE_T size = sizeof(BITMAPINFOHEADER) + 2 * 2 * 4;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  BITMAPINFOHEADER* bih = (BITMAPINFOHEADER*)GlobalLock(block);
  memset(bih, 0x7f, size);
  bih->biSize = sizeof(BITMAPINFOHEADER);
  bih->biWidth = 2;
  bih->biHeight = 2;
  bih->biPlanes = 1;
  bih->biBitCount = 32;
  bih->biCompression = BI_RGB;
  bih->biSizeImage = 16;
  bih->biXPelsPerMeter = bih->biYPelsPerMeter = 0;
  bih->biClrUsed = bih->biClrImportant = 0;
  GlobalUnlock(block);
  int ok = SetClipboardData(CF_DIB, block) != NULL;
  CloseClipboard();
  DestroyWindow(owner);
  return ok ? 0 : 3;
}

/* Puts the given text (hex) on the clipboard as CF_TEXT. */
static int PutText(const char* hex) {
  size_t n = strlen(hex) / 2;
  HWND owner = MakeWindow();
  if (!OpenWithRetry(owner)) return 2;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n + 1);
  char* p = (char*)GlobalLock(block);
  for (size_t i = 0; i < n; ++i) {
    unsigned v;
    sscanf(hex + 2 * i, "%2x", &v);
    p[i] = (char)v;
  }
  p[n] = 0;
  GlobalUnlock(block);
  int ok = SetClipboardData(CF_TEXT, block) != NULL;
  CloseClipboard();
  DestroyWindow(owner);
  return ok ? 0 : 3;
}

/* Holds the clipboard open until `stop_file` exists. */
static int Hold(const char* ready_file, const char* stop_file) {
  HWND owner = MakeWindow();
  if (!OpenWithRetry(owner)) return 2;
  Touch(ready_file);
  WaitForFile(stop_file, 120);
  CloseClipboard();
  DestroyWindow(owner);
  return 0;
}

/* Holds `path` open, sharing nothing with other programs, until `stop_file`
   exists. */
static int Lock(const char* path, const char* ready_file,
                const char* stop_file) {
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 2;
  Touch(ready_file);
  WaitForFile(stop_file, 120);
  CloseHandle(h);
  return 0;
}

/* Keeps a window alive, so that Wine keeps its desktop and clipboard, until
   `stop_file` exists; `ready_file` tells that the desktop is up. */
static int Keep(const char* ready_file, const char* stop_file) {
  HWND w = MakeWindow();
  ShowWindow(w, SW_SHOWNOACTIVATE);
  PumpFor(100);
  Touch(ready_file);
  WaitForFile(stop_file, 600);
  DestroyWindow(w);
  return 0;
}

/* Runs the command line held in `line_file` (raw ANSI bytes) with
   CreateProcessA, passing the standard handles on; gives its exit code. */
static int Spawn(const char* line_file) {
  FILE* f = fopen(line_file, "rb");
  if (!f) return 120;
  static char line[32768];
  size_t n = fread(line, 1, sizeof line - 1, f);
  fclose(f);
  line[n] = 0;
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
    return 121;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 122;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return (int)code;
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IONBF, 0);
  if (argc >= 2 && strcmp(argv[1], "read") == 0) return Read();
  if (argc >= 2 && strcmp(argv[1], "put-picture") == 0) return PutPicture();
  if (argc >= 3 && strcmp(argv[1], "put-text") == 0) return PutText(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3]);
  if (argc >= 4 && strcmp(argv[1], "keep") == 0) return Keep(argv[2], argv[3]);
  if (argc >= 3 && strcmp(argv[1], "spawn") == 0) return Spawn(argv[2]);
  if (argc >= 5 && strcmp(argv[1], "lock") == 0)
    return Lock(argv[2], argv[3], argv[4]);
  fprintf(stderr,
          "usage: clipprobe read | put-picture | put-text HEX | hold READY STOP"
          " | keep READY STOP | spawn LINEFILE | lock FILE READY STOP\n");
  return 100;
}
