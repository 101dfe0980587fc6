/* Runs a command and reports its wall time and peak memory on standard error as
 * "wall_seconds maxrss_kib status". The command's standard error goes to /dev/null; its other
 * streams are this program's own.
 *   run_measured COMMAND [ARGS...]
 *
 * The benchmark scripts start every timed run through this small program rather than directly:
 * Linux counts the pre-exec memory of the process that starts a child into the child's ru_maxrss,
 * so a run started straight from Python would report at least Python's own size. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: run_measured COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[1], &actions, NULL, argv + 1, environ);
  if (rc != 0) {
    fprintf(stderr, "run_measured: %s: %s\n", argv[1], strerror(rc));
    return 2;
  }
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  fprintf(stderr, "%.6f %ld %d\n", wall, usage.ru_maxrss, code);
  return 0;
}
