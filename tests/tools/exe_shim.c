/* Loaded into the Linux program with LD_PRELOAD by the tests, and into no
   process the program starts: before main, TAGCLIP_SHIM=deleted removes the
   program's own file (as an update does while it runs) where it lies below
   TAGCLIP_SHIM_FOLDER, TAGCLIP_SHIM=noproc makes /proc unreadable, as on a
   system without /proc mounted, TAGCLIP_SHIM=nothreads refuses every
   thread, as a system out of threads does, and TAGCLIP_SHIM=nomemfd every
   anonymous file, as a kernel without them does; with TAGCLIP_SHIM_THREADS set
   to a file, every thread asked for adds a line to it, and with
   TAGCLIP_SHIM_SLOW_STAT=N every stat() takes N milliseconds, as on a
   network share (N:PATH: only a stat() of PATH), and with
   TAGCLIP_SHIM_HOLD_STAT=PATH:FILE a stat() of PATH waits until FILE is
   there (at most 20 seconds) (POSIX). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

/* The shim's settings. In the program under test (an executable named
   tagclip) they are read as it starts and taken out of the environment, so
   that no process the program starts loads the shim or sees them; in any
   other process (a wrapper such as taskset or env on the way to the
   program) the shim does nothing and leaves the environment alone. */
static struct {
  int active;
  char mode[16];
  char threads_log[4096];
  long slow_stat_ms;
  char slow_path[4096];
  char held_path[4096];
  char held_until[4096];
} shim;

static void copy_setting(char* to, size_t size, const char* name) {
  const char* value = getenv(name);
  if (value != NULL && strlen(value) < size) strcpy(to, value);
}

static void read_settings(void) {
  shim.active = 1;
  copy_setting(shim.mode, sizeof shim.mode, "TAGCLIP_SHIM");
  copy_setting(shim.threads_log, sizeof shim.threads_log,
               "TAGCLIP_SHIM_THREADS");
  const char* slow = getenv("TAGCLIP_SHIM_SLOW_STAT");
  if (slow != NULL) {
    char* rest;
    shim.slow_stat_ms = strtol(slow, &rest, 10);
    if (*rest == ':' && strlen(rest + 1) < sizeof shim.slow_path)
      strcpy(shim.slow_path, rest + 1);
  }
  const char* held = getenv("TAGCLIP_SHIM_HOLD_STAT");
  const char* colon = held != NULL ? strchr(held, ':') : NULL;
  if (colon != NULL && (size_t)(colon - held) < sizeof shim.held_path &&
      strlen(colon + 1) < sizeof shim.held_until) {
    memcpy(shim.held_path, held, (size_t)(colon - held));
    strcpy(shim.held_until, colon + 1);
  }
}

static int shim_is(const char* mode) {
  return shim.active && strcmp(shim.mode, mode) == 0;
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  static ssize_t (*real)(const char*, char*, size_t);
  if (real == NULL)
    real = (ssize_t(*)(const char*, char*, size_t))dlsym(RTLD_NEXT, "readlink");
  if (shim_is("noproc") && strncmp(path, "/proc/", 6) == 0) {
    errno = ENOENT;
    return -1;
  }
  return real(path, buffer, size);
}

/* "deleted" removes the program's own file only where it lies below the
   folder the test made for it (TAGCLIP_SHIM_FOLDER): never a file of the
   machine's. */
__attribute__((constructor)) static void start(void) {
  char path[4096], folder[4096] = "";
  const char* name;
  ssize_t n = syscall(SYS_readlink, "/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  name = strrchr(path, '/');
  if (strcmp(name != NULL ? name + 1 : path, "tagclip") != 0) return;
  read_settings();
  copy_setting(folder, sizeof folder - 1, "TAGCLIP_SHIM_FOLDER");
  unsetenv("LD_PRELOAD");
  unsetenv("TAGCLIP_SHIM");
  unsetenv("TAGCLIP_SHIM_THREADS");
  unsetenv("TAGCLIP_SHIM_SLOW_STAT");
  unsetenv("TAGCLIP_SHIM_HOLD_STAT");
  unsetenv("TAGCLIP_SHIM_FOLDER");
  if (!shim_is("deleted") || folder[0] != '/') return;
  strcat(folder, "/");
  if (strncmp(path, folder, strlen(folder)) == 0) unlink(path);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                   void* (*start)(void*), void* argument) {
  static int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                     void*);
  const char* log =
      shim.active && shim.threads_log[0] != '\0' ? shim.threads_log : NULL;
  if (real == NULL)
    real = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                    void*))dlsym(RTLD_NEXT, "pthread_create");
  if (log != NULL) {
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)!write(fd, "thread\n", 7);
      close(fd);
    }
  }
  if (shim_is("nothreads")) return EAGAIN;
  return real(thread, attr, start, argument);
}

int memfd_create(const char* name, unsigned flags) {
  static int (*real)(const char*, unsigned);
  if (real == NULL)
    real = (int (*)(const char*, unsigned))dlsym(RTLD_NEXT, "memfd_create");
  if (shim_is("nomemfd")) {
    errno = ENOSYS;
    return -1;
  }
  return real(name, flags);
}

int stat(const char* path, struct stat* st) {
  static int (*real)(const char*, struct stat*);
  if (real == NULL)
    real = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
  if (shim.active && shim.slow_stat_ms > 0 &&
      (shim.slow_path[0] == '\0' || strcmp(path, shim.slow_path) == 0)) {
    struct timespec pause = {shim.slow_stat_ms / 1000,
                             shim.slow_stat_ms % 1000 * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  if (shim.active && shim.held_path[0] != '\0' &&
      strcmp(path, shim.held_path) == 0) {
    struct stat seen;
    for (int i = 0; i < 2000 && real(shim.held_until, &seen) != 0; ++i) {
      struct timespec pause = {0, 10000000};
      nanosleep(&pause, NULL);
    }
  }
  return real(path, st);
}
