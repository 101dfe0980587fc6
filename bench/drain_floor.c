/* The floor for draining a child's output: spawns CHILD ARGS... with standard output and standard
 * error on pipes and reads both with poll() on one thread until both end. Prints the byte count.
 *   drain_floor [--pipe-size BYTES] [--keep | --keep-mapped] CHILD [ARGS...]
 * --pipe-size sets both pipes' capacity (F_SETPIPE_SZ); --keep holds every byte in a growing
 * buffer per stream (realloc) instead of discarding it, as a runner that returns the output must;
 * --keep-mapped holds them in one large reserved mapping per stream backed by huge pages, read
 * into directly: the cheapest way to keep the bytes in fresh memory (no copy, no regrowth). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct Sink {
  char* data;
  size_t size, capacity;
};

int main(int argc, char** argv) {
  int arg = 1, keep = 0;
  long pipe_size = 0;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (strcmp(argv[arg], "--pipe-size") == 0 && arg + 1 < argc) {
      pipe_size = strtol(argv[++arg], NULL, 10);
    } else if (strcmp(argv[arg], "--keep") == 0) {
      keep = 1;
    } else if (strcmp(argv[arg], "--keep-mapped") == 0) {
      keep = 2;
    } else {
      fprintf(stderr, "drain_floor: unknown option %s\n", argv[arg]);
      return 2;
    }
  }
  if (arg >= argc) {
    fputs("usage: drain_floor [--pipe-size BYTES] [--keep | --keep-mapped] CHILD [ARGS...]\n", stderr);
    return 2;
  }
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return perror("pipe2"), 1;
  if (pipe_size > 0 && (fcntl(out[0], F_SETPIPE_SZ, pipe_size) < 0 || fcntl(err[0], F_SETPIPE_SZ, pipe_size) < 0)) {
    return perror("F_SETPIPE_SZ"), 1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[arg], &actions, NULL, argv + arg, environ);
  if (rc != 0) return fprintf(stderr, "posix_spawn: %s\n", strerror(rc)), 1;
  close(out[1]);
  close(err[1]);

  static char buffer[1 << 20];
  struct Sink sinks[2] = {{0}};
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  unsigned long long total = 0;
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) return perror("poll"), 1;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      struct Sink* s = &sinks[i];
      if (keep == 2 && s->data == NULL) {
        /* Address space only: pages are allocated (and zeroed) as the reads reach them. */
        s->capacity = (size_t)64 << 30;
        s->data = mmap(NULL, s->capacity, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (s->data == MAP_FAILED) return perror("mmap"), 1;
        madvise(s->data, s->capacity, MADV_HUGEPAGE);
      }
      if (keep == 1 && s->capacity - s->size < sizeof buffer) {
        s->capacity = s->capacity ? s->capacity * 2 : sizeof buffer;
        s->data = realloc(s->data, s->capacity);
        if (!s->data) return perror("realloc"), 1;
      }
      char* into = keep ? s->data + s->size : buffer;
      const ssize_t n = read(fds[i].fd, into, keep ? s->capacity - s->size : sizeof buffer);
      if (n > 0) {
        s->size += (size_t)n;
        total += (unsigned long long)n;
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  printf("%llu\n", total);
  if (keep == 1) {
    free(sinks[0].data);
    free(sinks[1].data);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
