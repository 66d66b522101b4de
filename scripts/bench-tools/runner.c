/* Runs a command once; prints its wall time from start to exit in
   microseconds, its peak resident memory in KiB, its context switches
   (voluntary and involuntary) and the processor time it used in
   microseconds (user and system), each counting the command's own children
   that it waited for. A small process of its own, so that the figures are
   the command's and not those of whoever started it. */
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

int main(int argc, char **argv) {
  struct timespec a, b;
  struct rusage usage;
  int status;
  pid_t pid;
  if (argc < 2) return 2;
  clock_gettime(CLOCK_MONOTONIC, &a);
  if (posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ) != 0) return 2;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  clock_gettime(CLOCK_MONOTONIC, &b);
  printf("%.1f %ld %ld %.1f\n",
         (b.tv_sec - a.tv_sec) * 1e6 + (b.tv_nsec - a.tv_nsec) / 1e3,
         usage.ru_maxrss, usage.ru_nvcsw + usage.ru_nivcsw,
         (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
             usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
