/* The least a Windows program can do with its files: per file
   GetFileAttributesExA, CreateFileA, one 64 KiB ReadFile and CloseHandle,
   on one thread or shared out among several, each taking the next file.

   Usage: baseline.exe [-j THREADS] FILE... */
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static char **files;
static LONG count;
static volatile LONG next_file = -1;
static volatile LONG total;

static DWORD WINAPI work(void *unused) {
  char buffer[65536];
  (void)unused;
  for (LONG i; (i = InterlockedIncrement(&next_file)) < count;) {
    WIN32_FILE_ATTRIBUTE_DATA facts;
    if (!GetFileAttributesExA(files[i], GetFileExInfoStandard, &facts))
      continue;
    HANDLE h = CreateFileA(files[i], GENERIC_READ, FILE_SHARE_READ, NULL,
                           OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) continue;
    DWORD n = 0;
    if (ReadFile(h, buffer, sizeof buffer, &n, NULL))
      InterlockedExchangeAdd(&total, (LONG)n);
    CloseHandle(h);
  }
  return 0;
}

int main(int argc, char **argv) {
  int threads = 1;
  if (argc > 2 && strcmp(argv[1], "-j") == 0) {
    threads = atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  files = argv + 1;
  count = argc - 1;
  if (threads > count) threads = count;
  HANDLE started[64];
  int n = 0;
  while (n + 1 < threads && n < 64 &&
         (started[n] = CreateThread(NULL, 0, work, NULL, 0, NULL)) != NULL)
    ++n;
  work(NULL);
  WaitForMultipleObjects(n, started, TRUE, INFINITE);
  for (int i = 0; i < n; ++i) CloseHandle(started[i]);
  return total < 0;
}
