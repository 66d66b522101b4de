/* The least a program can do with its files: per file stat, open, one
   64 KiB read and close, on one thread or shared out among several, each
   taking the next file; with -u each thread but the first opens its files
   in a descriptor table of its own, as tagclip's threads do (the kernel
   locks a table in every open and close).

   Usage: baseline [-j THREADS [-u]] FILE... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char **files;
static int count;
static atomic_int next_file;
static atomic_long total;
static int own_tables;

static void *work(void *started) {
  char buffer[65536];
  if (started != NULL && own_tables) close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
  for (int i; (i = atomic_fetch_add(&next_file, 1)) < count;) {
    struct stat st;
    if (stat(files[i], &st) != 0) continue;
    int fd = open(files[i], O_RDONLY);
    if (fd < 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) atomic_fetch_add(&total, n);
    close(fd);
  }
  return NULL;
}

int main(int argc, char **argv) {
  int threads = 1;
  if (argc > 2 && strcmp(argv[1], "-j") == 0) {
    threads = atoi(argv[2]);
    argv += 2;
    argc -= 2;
    if (argc > 1 && strcmp(argv[1], "-u") == 0) {
      own_tables = 1;
      ++argv;
      --argc;
    }
  }
  files = argv + 1;
  count = argc - 1;
  if (threads > count) threads = count;
  pthread_t started[64];
  int n = 0;
  while (n + 1 < threads && n < 64 &&
         pthread_create(&started[n], NULL, work, started) == 0)
    ++n;
  work(NULL);
  for (int i = 0; i < n; ++i) pthread_join(started[i], NULL);
  return atomic_load(&total) < 0;
}
