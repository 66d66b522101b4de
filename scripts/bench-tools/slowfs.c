/* A read-only file system that passes a folder through, waits a fixed time
   in every lookup, getattr, open and read and lets the kernel cache nothing:
   a stand-in for a file share on a network (libfuse3, low-level interface,
   one thread per request in flight).

   Usage: slowfs [-w MICROSECONDS] [-l LOG] FOLDER MOUNTPOINT

   -w: the wait in every lookup, getattr, open and read (1000: 1 ms).
   -l: one line per request, "KIND PROCESS-NAME", appended to LOG.
   It stays in the foreground until SIGTERM or SIGINT (or the death of the
   process that started it), then unmounts. */
#define _GNU_SOURCE
#define FUSE_USE_VERSION 312
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

/* One file or folder the kernel knows, by its O_PATH descriptor, for as
   long as the kernel holds lookups of it. */
struct node {
  struct node *next;
  dev_t dev;
  ino_t ino;
  int fd;
  uint64_t lookups;
};

static struct node root = {.fd = -1, .lookups = 2};
static struct node *nodes; /* every node but the root */
static pthread_mutex_t nodes_lock = PTHREAD_MUTEX_INITIALIZER;
static struct timespec wait_time = {0, 1000000};
static int log_fd = -1;

static struct node *node_of(fuse_ino_t ino) {
  return ino == FUSE_ROOT_ID ? &root : (struct node *)(uintptr_t)ino;
}

/* The fixed wait of a round trip to the server, and the log line. */
static void request(fuse_req_t req, const char *kind, int waits) {
  if (log_fd >= 0) {
    char path[64], name[32] = "?", line[64];
    snprintf(path, sizeof path, "/proc/%d/comm", (int)fuse_req_ctx(req)->pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ssize_t n = read(fd, name, sizeof name - 1);
      name[n > 0 ? n - 1 : 1] = '\0'; /* without its line end */
      close(fd);
    }
    int length = snprintf(line, sizeof line, "%s %s\n", kind, name);
    if (write(log_fd, line, length) < 0) {
      /* a lost log line changes no answer */
    }
  }
  if (waits) {
    /* What is left of an interrupted wait is this call's alone. */
    struct timespec left = wait_time;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
  }
}

static int stat_of(int fd, struct stat *st) {
  return fstatat(fd, "", st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
}

static void sl_lookup(fuse_req_t req, fuse_ino_t parent, const char *name) {
  request(req, "lookup", 1);
  struct fuse_entry_param e;
  memset(&e, 0, sizeof e); /* entry and attribute timeouts 0: no cache */
  int fd = openat(node_of(parent)->fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || stat_of(fd, &e.attr) != 0) {
    int error = errno;
    if (fd >= 0) close(fd);
    fuse_reply_err(req, error);
    return;
  }
  pthread_mutex_lock(&nodes_lock);
  struct node *n = nodes;
  while (n && !(n->dev == e.attr.st_dev && n->ino == e.attr.st_ino))
    n = n->next;
  if (n) {
    close(fd);
  } else if ((n = calloc(1, sizeof *n)) != NULL) {
    n->dev = e.attr.st_dev;
    n->ino = e.attr.st_ino;
    n->fd = fd;
    n->next = nodes;
    nodes = n;
  }
  if (n) ++n->lookups;
  pthread_mutex_unlock(&nodes_lock);
  if (!n) {
    close(fd);
    fuse_reply_err(req, ENOMEM);
    return;
  }
  e.ino = (uintptr_t)n;
  fuse_reply_entry(req, &e);
}

static void forget_one(fuse_ino_t ino, uint64_t count) {
  struct node *n = node_of(ino);
  if (n == &root) return;
  pthread_mutex_lock(&nodes_lock);
  n->lookups -= count < n->lookups ? count : n->lookups;
  if (n->lookups == 0) {
    struct node **at = &nodes;
    while (*at != n) at = &(*at)->next;
    *at = n->next;
    close(n->fd);
    free(n);
  }
  pthread_mutex_unlock(&nodes_lock);
}

static void sl_forget(fuse_req_t req, fuse_ino_t ino, uint64_t count) {
  forget_one(ino, count);
  fuse_reply_none(req);
}

static void sl_forget_multi(fuse_req_t req, size_t count,
                            struct fuse_forget_data *forgets) {
  for (size_t i = 0; i < count; ++i)
    forget_one(forgets[i].ino, forgets[i].nlookup);
  fuse_reply_none(req);
}

static void sl_getattr(fuse_req_t req, fuse_ino_t ino,
                       struct fuse_file_info *fi) {
  (void)fi;
  request(req, "getattr", 1);
  struct stat st;
  if (stat_of(node_of(ino)->fd, &st) != 0)
    fuse_reply_err(req, errno);
  else
    fuse_reply_attr(req, &st, 0);
}

/* The file itself, opened again through its O_PATH descriptor. */
static int reopen(fuse_ino_t ino, int flags) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", node_of(ino)->fd);
  return open(path, flags | O_CLOEXEC);
}

static void sl_open(fuse_req_t req, fuse_ino_t ino, struct fuse_file_info *fi) {
  request(req, "open", 1);
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  int fd = reopen(ino, O_RDONLY);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fi->fh = fd;
  fi->direct_io = 1; /* every read reaches the file system */
  fi->keep_cache = 0;
  fuse_reply_open(req, fi);
}

static void sl_read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off,
                    struct fuse_file_info *fi) {
  (void)ino;
  request(req, "read", 1);
  char *buffer = malloc(size ? size : 1);
  if (!buffer) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  ssize_t n = pread(fi->fh, buffer, size, off);
  if (n < 0)
    fuse_reply_err(req, errno);
  else
    fuse_reply_buf(req, buffer, n);
  free(buffer);
}

static void sl_release(fuse_req_t req, fuse_ino_t ino,
                       struct fuse_file_info *fi) {
  (void)ino;
  request(req, "release", 0);
  close(fi->fh);
  fuse_reply_err(req, 0);
}

static void sl_opendir(fuse_req_t req, fuse_ino_t ino,
                       struct fuse_file_info *fi) {
  request(req, "opendir", 0);
  int fd = reopen(ino, O_RDONLY | O_DIRECTORY);
  DIR *dir = fd < 0 ? NULL : fdopendir(fd);
  if (!dir) {
    int error = errno;
    if (fd >= 0) close(fd);
    fuse_reply_err(req, error);
    return;
  }
  fi->fh = (uintptr_t)dir;
  fuse_reply_open(req, fi);
}

static void sl_readdir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off,
                       struct fuse_file_info *fi) {
  (void)ino;
  request(req, "readdir", 0);
  DIR *dir = (DIR *)(uintptr_t)fi->fh;
  char *buffer = malloc(size ? size : 1);
  if (!buffer) {
    fuse_reply_err(req, ENOMEM);
    return;
  }
  size_t used = 0;
  seekdir(dir, off);
  for (;;) {
    errno = 0;
    struct dirent *d = readdir(dir);
    if (!d) break;
    struct stat st = {.st_ino = d->d_ino, .st_mode = d->d_type << 12};
    size_t more = fuse_add_direntry(req, buffer + used, size - used, d->d_name,
                                    &st, telldir(dir));
    if (more > size - used) break;
    used += more;
  }
  fuse_reply_buf(req, buffer, used);
  free(buffer);
}

static void sl_releasedir(fuse_req_t req, fuse_ino_t ino,
                          struct fuse_file_info *fi) {
  (void)ino;
  request(req, "releasedir", 0);
  closedir((DIR *)(uintptr_t)fi->fh);
  fuse_reply_err(req, 0);
}

static void sl_readlink(fuse_req_t req, fuse_ino_t ino) {
  request(req, "readlink", 0);
  char target[4096];
  ssize_t n = readlinkat(node_of(ino)->fd, "", target, sizeof target - 1);
  if (n < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  target[n] = '\0';
  fuse_reply_readlink(req, target);
}

static void sl_statfs(fuse_req_t req, fuse_ino_t ino) {
  request(req, "statfs", 0);
  struct statvfs st;
  if (fstatvfs(node_of(ino)->fd, &st) != 0)
    fuse_reply_err(req, errno);
  else
    fuse_reply_statfs(req, &st);
}

static const struct fuse_lowlevel_ops operations = {
    .lookup = sl_lookup,
    .forget = sl_forget,
    .forget_multi = sl_forget_multi,
    .getattr = sl_getattr,
    .open = sl_open,
    .read = sl_read,
    .release = sl_release,
    .opendir = sl_opendir,
    .readdir = sl_readdir,
    .releasedir = sl_releasedir,
    .readlink = sl_readlink,
    .statfs = sl_statfs,
};

static int usage(void) {
  fprintf(stderr,
          "usage: slowfs [-w MICROSECONDS] [-l LOG] FOLDER MOUNTPOINT\n");
  return 2;
}

int main(int argc, char **argv) {
  int option;
  long wait_us = 1000;
  while ((option = getopt(argc, argv, "w:l:")) != -1) {
    if (option == 'w') {
      wait_us = strtol(optarg, NULL, 10);
    } else if (option == 'l') {
      log_fd = open(optarg, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (log_fd < 0) {
        perror(optarg);
        return 1;
      }
    } else {
      return usage();
    }
  }
  if (argc - optind != 2 || wait_us < 0) return usage();
  wait_time.tv_sec = wait_us / 1000000;
  wait_time.tv_nsec = wait_us % 1000000 * 1000;
  /* Unmounted even when the bench that started it is killed. */
  pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 1;
  /* Waits of 1 ms, not 1 ms and the timer's usual 50 us of slack. */
  prctl(PR_SET_TIMERSLACK, 1UL);

  root.fd = open(argv[optind], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root.fd < 0) {
    perror(argv[optind]);
    return 1;
  }
  struct fuse_args args = FUSE_ARGS_INIT(0, NULL);
  if (fuse_opt_add_arg(&args, argv[0]) != 0 ||
      fuse_opt_add_arg(&args, "-o") != 0 ||
      fuse_opt_add_arg(&args, "ro,fsname=slowfs") != 0)
    return 1;
  struct fuse_session *session =
      fuse_session_new(&args, &operations, sizeof operations, NULL);
  if (!session) return 1;
  int result = 1;
  if (fuse_set_signal_handlers(session) == 0) {
    if (fuse_session_mount(session, argv[optind + 1]) == 0) {
      struct fuse_loop_config *config = fuse_loop_cfg_create();
      /* Threads enough for every request in flight, kept between runs. */
      fuse_loop_cfg_set_max_threads(config, 64);
      fuse_loop_cfg_set_idle_threads(config, 64);
      result = fuse_session_loop_mt(session, config) != 0;
      fuse_loop_cfg_destroy(config);
      fuse_session_unmount(session);
    }
    fuse_remove_signal_handlers(session);
  }
  fuse_session_destroy(session);
  fuse_opt_free_args(&args);
  return result;
}
