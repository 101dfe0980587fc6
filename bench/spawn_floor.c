/* The floor of running tests one process each: starts COMMAND once per name read from NAMES (one
 * per line), with the name as its last argument, at most JOBS at a time, each with its output on
 * /dev/null, and exits 0 when every one exited 0.
 *   spawn_floor JOBS NAMES COMMAND [ARGS...]
 * Written in C with posix_spawn and wait, so that the driver itself costs next to nothing. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4) {
    fputs("usage: spawn_floor JOBS NAMES COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const int jobs = atoi(argv[1]);
  FILE* names = fopen(argv[2], "r");
  if (jobs < 1 || names == NULL) {
    fputs("spawn_floor: JOBS must be positive and NAMES readable\n", stderr);
    return 2;
  }
  const int fixed = argc - 3;
  char** child_argv = calloc((size_t)fixed + 2, sizeof(char*));
  memcpy(child_argv, argv + 3, (size_t)fixed * sizeof(char*));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char line[4096];
  int running = 0;
  int failed = 0;
  for (;;) {
    const int more = fgets(line, sizeof line, names) != NULL;
    if (!more && running == 0) break;
    if (!more || running == jobs) {
      int status = 0;
      if (wait(&status) > 0) {
        --running;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
      }
      if (!more) continue;
    }
    line[strcspn(line, "\n")] = '\0';
    child_argv[fixed] = line;
    pid_t pid;
    if (posix_spawn(&pid, child_argv[0], &actions, NULL, child_argv, environ) != 0) {
      perror("spawn_floor: posix_spawn");
      return 1;
    }
    ++running;
  }
  return failed;
}
