/* Loaded into the Linux program with LD_PRELOAD by the tests: before main,
   TAGCLIP_SHIM=deleted removes the program's own file (as an update does
   while it runs), TAGCLIP_SHIM=noproc makes /proc unreadable, as on a
   system without /proc mounted, TAGCLIP_SHIM=nothreads refuses every
   thread, as a system out of threads does, and TAGCLIP_SHIM=nomemfd every
   anonymous file, as a kernel without them does; with TAGCLIP_SHIM_THREADS set
   to a file, every thread asked for adds a line to it, and with
   TAGCLIP_SHIM_SLOW_STAT=1 every stat() takes a millisecond, as on a
   network share (POSIX). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int shim_is(const char* mode) {
  const char* value = getenv("TAGCLIP_SHIM");
  return value != NULL && strcmp(value, mode) == 0;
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

__attribute__((constructor)) static void remove_own_file(void) {
  char path[4096];
  ssize_t n;
  if (!shim_is("deleted")) return;
  n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  unlink(path);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                   void* (*start)(void*), void* argument) {
  static int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                     void*);
  const char* log = getenv("TAGCLIP_SHIM_THREADS");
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
  if (getenv("TAGCLIP_SHIM_SLOW_STAT") != NULL) {
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, NULL);
  }
  return real(path, st);
}
