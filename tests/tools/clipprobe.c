/* A small Windows program the tests run under Wine beside tagclip: it reads
   the clipboard back, holds it open, puts a picture on it, keeps the desktop
   alive, starts programs with an exact command line, reads a program's
   version resource, shows its icon, reads a message box and clicks one of
   its buttons, runs a shell link with files as Send To does, and tells a
   path's short form (Win32). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>
/* After windows.h. */
#include <shlobj.h>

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

/* Writes `n` UTF-16 units as hex, four digits each, little-endian bytes. */
static void PutWideHex(FILE* out, const WCHAR* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    fprintf(out, "%02x%02x", s[i] & 0xff, (s[i] >> 8) & 0xff);
}

/* "formats N N ..." in the order EnumClipboardFormats gives, "text HEX" (or
   "text none"), then "unicode HEX" (UTF-16LE) and "locale LCID" when there
   are such blocks. */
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
  h = GetClipboardData(CF_UNICODETEXT);
  const WCHAR* w = h ? (const WCHAR*)GlobalLock(h) : NULL;
  if (w) {
    printf("unicode ");
    PutWideHex(stdout, w, wcslen(w));
    printf("\n");
    GlobalUnlock(h);
  }
  h = GetClipboardData(CF_LOCALE);
  const LCID* lcid = h ? (const LCID*)GlobalLock(h) : NULL;
  if (lcid) {
    printf("locale %04lx\n", (unsigned long)*lcid);
    GlobalUnlock(h);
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

static WCHAR* Widen(const char* ansi) {
  int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, NULL, 0);
  WCHAR* w = (WCHAR*)calloc((size_t)n + 1, sizeof(WCHAR));
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, w, n);
  return w;
}

/* "fixed A.B.C.D", "translation LLLL CCCC" for each language block, then
   "string LLLLCCCC NAME HEX" (UTF-16LE) for the usual names, and "manifest
   HEX" when the program has one. */
static int Version(const char* exe) {
  static const WCHAR* const names[] = {L"CompanyName",    L"FileDescription",
                                       L"FileVersion",    L"InternalName",
                                       L"LegalCopyright", L"OriginalFilename",
                                       L"ProductName",    L"ProductVersion"};
  WCHAR* path = Widen(exe);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return 2;
  void* data = malloc(size);
  if (!GetFileVersionInfoW(path, 0, size, data)) return 3;
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT len = 0;
  if (VerQueryValueW(data, L"\\", (void**)&fixed, &len) && fixed)
    printf("fixed %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
           (unsigned)LOWORD(fixed->dwFileVersionMS),
           (unsigned)HIWORD(fixed->dwFileVersionLS),
           (unsigned)LOWORD(fixed->dwFileVersionLS));
  WORD* pairs = NULL;
  if (!VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void**)&pairs,
                      &len))
    len = 0;
  for (UINT i = 0; i + 1 < len / sizeof(WORD); i += 2) {
    printf("translation %04x %04x\n", pairs[i], pairs[i + 1]);
    for (size_t k = 0; k < sizeof names / sizeof names[0]; ++k) {
      WCHAR key[128];
      swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", pairs[i],
               pairs[i + 1], names[k]);
      WCHAR* value = NULL;
      UINT n = 0;
      if (VerQueryValueW(data, key, (void**)&value, &n) && value) {
        printf("string %04x%04x %ls ", pairs[i], pairs[i + 1], names[k]);
        PutWideHex(stdout, value, wcslen(value));
        printf("\n");
      }
    }
  }
  free(data);
  free(path);
  /* The application manifest the loader reads (RT_MANIFEST 1). */
  HMODULE module = LoadLibraryExA(exe, NULL, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found =
      module ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))
             : NULL;
  HGLOBAL loaded = found ? LoadResource(module, found) : NULL;
  const unsigned char* bytes =
      loaded ? (const unsigned char*)LockResource(loaded) : NULL;
  if (bytes) {
    printf("manifest ");
    for (DWORD i = 0; i < SizeofResource(module, found); ++i)
      printf("%02x", bytes[i]);
    printf("\n");
  }
  if (module) FreeLibrary(module);
  return 0;
}

static HICON shown_icons[3];
static const int shown_sizes[3] = {16, 32, 48};

static LRESULT CALLBACK IconWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT all;
    GetClientRect(w, &all);
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    int x = 8;
    for (int i = 0; i < 3; ++i) {
      if (shown_icons[i])
        DrawIconEx(dc, x, 8, shown_icons[i], shown_sizes[i], shown_sizes[i], 0,
                   NULL, DI_NORMAL);
      x += shown_sizes[i] + 8;
    }
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

/* Shows the program's icon at 16, 32 and 48 pixels in a window at the top
   left of the screen, writes "icon S WxH" for each to `out_file`, and keeps
   the window until `stop_file` exists. */
static int ShowIcon(const char* exe, const char* out_file,
                    const char* ready_file, const char* stop_file) {
  HMODULE module = LoadLibraryExA(exe, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 2;
  FILE* out = fopen(out_file, "w");
  if (!out) return 3;
  for (int i = 0; i < 3; ++i) {
    shown_icons[i] = (HICON)LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                       shown_sizes[i], shown_sizes[i], 0);
    ICONINFO info;
    BITMAP bm;
    if (shown_icons[i] && GetIconInfo(shown_icons[i], &info) &&
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm,
                   &bm))
      fprintf(out, "icon %d %ldx%ld\n", shown_sizes[i], bm.bmWidth,
              bm.bmHeight);
    else
      fprintf(out, "icon %d none\n", shown_sizes[i]);
  }
  fclose(out);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = IconWindowProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "clipprobe-icon";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(WS_EX_TOOLWINDOW, "clipprobe-icon", "icon",
                           WS_POPUP | WS_VISIBLE, 0, 0, 136, 64, NULL, NULL,
                           GetModuleHandleA(NULL), NULL);
  UpdateWindow(w);
  PumpFor(300);
  Touch(ready_file);
  WaitForFile(stop_file, 120);
  DestroyWindow(w);
  return 0;
}

typedef struct {
  HWND icon;
  HWND text;
  int buttons[8]; /* the buttons' control IDs (IDOK, IDRETRY...) */
  int button_count;
} DialogParts;

static BOOL CALLBACK FindDialogParts(HWND child, LPARAM lp) {
  DialogParts* parts = (DialogParts*)lp;
  char cls[32];
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Button") == 0 && parts->button_count < 8 &&
      IsWindowVisible(child))
    parts->buttons[parts->button_count++] = GetDlgCtrlID(child);
  if (lstrcmpiA(cls, "Static") != 0) return TRUE;
  if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
    parts->icon = child;
  else if (GetWindowTextLengthW(child) > 0)
    parts->text = child;
  return TRUE;
}

/* Waits up to a minute for a dialog window titled `title` (a message box),
   writes "title HEX", "text HEX" (UTF-16LE), "icon LEFT TOP RIGHT BOTTOM"
   (where on the screen its icon is; "icon none") and "buttons ID..." (their
   control IDs, in order) to `out_file`, tells `ready_file`, and once
   `stop_file` exists clicks the button whose ID is `button` and waits for
   the box to go. */
static int Dialog(const char* title, const char* out_file, const char* button,
                  const char* ready_file, const char* stop_file) {
  HWND box = NULL;
  for (int i = 0; i < 1200 && !box; ++i) {
    box = FindWindowA("#32770", title);
    if (!box) Sleep(50);
  }
  if (!box) return 2;
  // Until the program showing it has painted it and waits for the user.
  DWORD pid = 0;
  GetWindowThreadProcessId(box, &pid);
  HANDLE owner =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (owner) {
    WaitForInputIdle(owner, 10000);
    CloseHandle(owner);
  }
  /* A box found while it is being made has its buttons set up and shown
     only before it is shown itself; a program that was idle before (a
     second box) does not make WaitForInputIdle wait for that. */
  for (int i = 0; i < 500 && !IsWindowVisible(box); ++i) Sleep(20);
  FILE* out = fopen(out_file, "w");
  if (!out) return 3;
  WCHAR buf[4096];
  int n = GetWindowTextW(box, buf, 4096);
  fprintf(out, "title ");
  PutWideHex(out, buf, (size_t)n);
  DialogParts parts;
  memset(&parts, 0, sizeof parts);
  EnumChildWindows(box, FindDialogParts, (LPARAM)&parts);
  n = parts.text ? GetWindowTextW(parts.text, buf, 4096) : 0;
  fprintf(out, "\ntext ");
  PutWideHex(out, buf, (size_t)n);
  RECT at;
  if (parts.icon && GetWindowRect(parts.icon, &at))
    fprintf(out, "\nicon %ld %ld %ld %ld\n", at.left, at.top, at.right,
            at.bottom);
  else
    fprintf(out, "\nicon none\n");
  fprintf(out, "buttons");
  for (int i = 0; i < parts.button_count; ++i)
    fprintf(out, " %d", parts.buttons[i]);
  fprintf(out, "\n");
  fclose(out);
  Touch(ready_file);
  WaitForFile(stop_file, 120);
  /* As a click on it: the box ends with that button's ID. */
  HWND pressed = GetDlgItem(box, atoi(button));
  if (!pressed) return 5;
  PostMessageA(pressed, BM_CLICK, 0, 0);
  for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(50);
  return IsWindow(box) ? 4 : 0;
}

static DWORD spawned_pid;

static BOOL CALLBACK IsSpawnedWindow(HWND w, LPARAM seen) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != spawned_pid) return TRUE;
  *(int*)seen = 1;
  return FALSE;
}

/* A child's standard handles: the probe's own. */
static void InheritStandardHandles(DWORD* flags, HANDLE* in, HANDLE* out,
                                   HANDLE* err) {
  *flags = STARTF_USESTDHANDLES;
  *in = GetStdHandle(STD_INPUT_HANDLE);
  *out = GetStdHandle(STD_OUTPUT_HANDLE);
  *err = GetStdHandle(STD_ERROR_HANDLE);
}

/* Starts the command line held in `line_file`, raw ANSI bytes with
   CreateProcessA or, after a UTF-16LE byte-order mark, UTF-16 with
   CreateProcessW, passing the standard handles on; 0 once started, 120 when
   the file cannot be read, 121 when the program cannot be started. */
static int StartLine(const char* line_file, PROCESS_INFORMATION* pi) {
  FILE* f = fopen(line_file, "rb");
  if (!f) return 120;
  static char line[65536];
  size_t n = fread(line, 1, sizeof line - 2, f);
  fclose(f);
  line[n] = line[n + 1] = 0;
  /* A line that begins with a UTF-16LE byte-order mark is a wide one, for
     names no ANSI code page holds (a lone surrogate among them). */
  if (n >= 2 && (unsigned char)line[0] == 0xFF &&
      (unsigned char)line[1] == 0xFE) {
    STARTUPINFOW wsi;
    memset(&wsi, 0, sizeof wsi);
    wsi.cb = sizeof wsi;
    InheritStandardHandles(&wsi.dwFlags, &wsi.hStdInput, &wsi.hStdOutput,
                           &wsi.hStdError);
    if (!CreateProcessW(NULL, (WCHAR*)(line + 2), NULL, NULL, TRUE, 0, NULL,
                        NULL, &wsi, pi))
      return 121;
    return 0;
  }
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  InheritStandardHandles(&si.dwFlags, &si.hStdInput, &si.hStdOutput,
                         &si.hStdError);
  if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, pi))
    return 121;
  return 0;
}

/* Waits for a started program and gives its exit code (122 when there is
   none to be had). */
static int WaitForExit(PROCESS_INFORMATION* pi) {
  WaitForSingleObject(pi->hProcess, INFINITE);
  DWORD code = 122;
  GetExitCodeProcess(pi->hProcess, &code);
  CloseHandle(pi->hThread);
  CloseHandle(pi->hProcess);
  return (int)code;
}

/* Holds the clipboard open, runs the command line held in `line_file`, and
   once that program has made a window (the one it opens the clipboard
   with) holds on for `ms` milliseconds more, or until it ends; gives its
   exit code. */
static int HoldThenSpawn(const char* ms, const char* line_file) {
  HWND owner = MakeWindow();
  if (!OpenWithRetry(owner)) return 123;
  PROCESS_INFORMATION pi;
  int failed = StartLine(line_file, &pi);
  if (failed) return failed;
  spawned_pid = pi.dwProcessId;
  int seen = 0;
  while (!seen && WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT) {
    EnumWindows(IsSpawnedWindow, (LPARAM)&seen);
    /* Message-only windows are not among the top-level ones. */
    for (HWND w = FindWindowExA(HWND_MESSAGE, NULL, NULL, NULL);
         w != NULL && !seen; w = FindWindowExA(HWND_MESSAGE, w, NULL, NULL))
      if (!IsSpawnedWindow(w, (LPARAM)&seen)) break;
  }
  WaitForSingleObject(pi.hProcess, (DWORD)atol(ms));
  CloseClipboard();
  DestroyWindow(owner);
  return WaitForExit(&pi);
}

/* Runs the command line held in `line_file` (raw ANSI bytes) with
   CreateProcessA, passing the standard handles on; gives its exit code. */
static int Spawn(const char* line_file) {
  PROCESS_INFORMATION pi;
  int failed = StartLine(line_file, &pi);
  if (failed) return failed;
  return WaitForExit(&pi);
}

/* Reads the text file `line_file`: UTF-16LE after its byte-order mark,
   lines split at line feeds into `lines` (at most `max`); gives how many. */
static int ReadWideLines(const char* line_file, WCHAR** lines, int max) {
  static WCHAR text[32768];
  FILE* f = fopen(line_file, "rb");
  if (!f) return 0;
  size_t n = fread(text, 1, sizeof text - sizeof(WCHAR), f);
  fclose(f);
  text[n / sizeof(WCHAR)] = 0;
  if (text[0] != 0xFEFF) return 0;
  int count = 0;
  for (WCHAR* line = text + 1; line && count < max; ++count) {
    lines[count] = line;
    line = wcschr(line, L'\n');
    if (line) *line++ = 0;
  }
  return count;
}

/* Reads a shell link through the shell's own link object: the program it
   starts (as the link holds it), its working folder and its arguments. */
static int ReadLink(const WCHAR* link_path, WCHAR* target, WCHAR* folder,
                    WCHAR* arguments) {
  if (FAILED(CoInitialize(NULL))) return 124;
  IShellLinkW* link = NULL;
  IPersistFile* file = NULL;
  int failed = 125;
  if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER,
                                 &IID_IShellLinkW, (void**)&link)) &&
      SUCCEEDED(link->lpVtbl->QueryInterface(link, &IID_IPersistFile,
                                             (void**)&file)) &&
      SUCCEEDED(file->lpVtbl->Load(file, link_path, STGM_READ)) &&
      link->lpVtbl->GetPath(link, target, MAX_PATH, NULL, 0) == S_OK &&
      SUCCEEDED(link->lpVtbl->GetWorkingDirectory(link, folder, MAX_PATH)) &&
      SUCCEEDED(link->lpVtbl->GetArguments(link, arguments, 4096)))
    failed = 0;
  if (file) file->lpVtbl->Release(file);
  if (link) link->lpVtbl->Release(link);
  CoUninitialize();
  return failed;
}

/* Prints "target HEX": the long form of the program the shell link named
   in `line_file` (UTF-16LE, see ReadWideLines) starts. */
static int LinkTarget(const char* line_file) {
  static WCHAR target[MAX_PATH], folder[MAX_PATH], arguments[4096], full[32768];
  WCHAR* lines[1];
  if (ReadWideLines(line_file, lines, 1) != 1) return 120;
  int failed = ReadLink(lines[0], target, folder, arguments);
  if (failed) return failed;
  DWORD n = GetLongPathNameW(target, full, 32768);
  printf("target ");
  if (n > 0 && n < 32768)
    PutWideHex(stdout, full, n);
  else
    PutWideHex(stdout, target, wcslen(target));
  printf("\n");
  return 0;
}

/* Prints "short HEX": the short (8.3) form of the path held in `line_file`
   (UTF-16LE, see ReadWideLines), as the system makes it. */
static int ShortPath(const char* line_file) {
  static WCHAR short_path[32768];
  WCHAR* lines[1];
  if (ReadWideLines(line_file, lines, 1) != 1) return 120;
  DWORD n = GetShortPathNameW(lines[0], short_path, 32768);
  if (n == 0 || n >= 32768) return 121;
  printf("short ");
  PutWideHex(stdout, short_path, n);
  printf("\n");
  return 0;
}

/* Runs a shell link with files, as Send To does: the link's program is
   started in its working folder with its arguments and the files after
   them. `line_file` holds the link's path and, on a second line, the files
   (quoted as on a command line), in UTF-16LE (see ReadWideLines). Waits
   for the program and gives its exit code. */
static int OpenLink(const char* line_file) {
  static WCHAR target[MAX_PATH], folder[MAX_PATH], arguments[4096], line[40000];
  WCHAR* lines[2];
  if (ReadWideLines(line_file, lines, 2) != 2) return 120;
  int failed = ReadLink(lines[0], target, folder, arguments);
  if (failed) return failed;
  _snwprintf(line, sizeof line / sizeof *line - 1, L"\"%ls\" %ls%ls%ls", target,
             arguments, arguments[0] ? L" " : L"", lines[1]);
  STARTUPINFOW si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL,
                      folder[0] ? folder : NULL, &si, &pi))
    return 121;
  return WaitForExit(&pi);
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IONBF, 0);
  if (argc >= 2 && strcmp(argv[1], "read") == 0) return Read();
  if (argc >= 2 && strcmp(argv[1], "put-picture") == 0) return PutPicture();
  if (argc >= 3 && strcmp(argv[1], "put-text") == 0) return PutText(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3]);
  if (argc >= 4 && strcmp(argv[1], "keep") == 0) return Keep(argv[2], argv[3]);
  if (argc >= 3 && strcmp(argv[1], "spawn") == 0) return Spawn(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "open-link") == 0) return OpenLink(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "link-target") == 0)
    return LinkTarget(argv[2]);
  if (argc >= 3 && strcmp(argv[1], "short-path") == 0)
    return ShortPath(argv[2]);
  if (argc >= 5 && strcmp(argv[1], "lock") == 0)
    return Lock(argv[2], argv[3], argv[4]);
  if (argc >= 3 && strcmp(argv[1], "version") == 0) return Version(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "hold-spawn") == 0)
    return HoldThenSpawn(argv[2], argv[3]);
  if (argc >= 6 && strcmp(argv[1], "icon") == 0)
    return ShowIcon(argv[2], argv[3], argv[4], argv[5]);
  if (argc >= 7 && strcmp(argv[1], "dialog") == 0)
    return Dialog(argv[2], argv[3], argv[4], argv[5], argv[6]);
  fprintf(stderr,
          "usage: clipprobe read | put-picture | put-text HEX | hold READY STOP"
          " | keep READY STOP | spawn LINEFILE | open-link LINEFILE"
          " | link-target LINEFILE | short-path LINEFILE"
          " | lock FILE READY STOP"
          " | version EXE | icon EXE OUT READY STOP | hold-spawn MS LINEFILE"
          " | dialog TITLE OUT BUTTON READY STOP\n");
  return 100;
}
