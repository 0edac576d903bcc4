// measure.c - runs one command and records what it cost.
//
//   measure FILE COMMAND ARGUMENT...
//
// Runs COMMAND, waits for it and appends one line to FILE:
//   <wall seconds> <user CPU seconds> <system CPU seconds> <exit code>
// The CPU times are getrusage(RUSAGE_CHILDREN): the command and every
// descendant it (or they) waited for, so a driver, its engine and the
// engine's sz or rz are counted together. The command runs in a session
// of its own (no controlling terminal, so a driver draws no banner). Exits
// with the command's code.
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(struct timeval t) { return t.tv_sec + t.tv_usec / 1e6; }

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: measure FILE COMMAND ARGUMENT...\n", stderr);
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    setsid();
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  struct rusage used;
  getrusage(RUSAGE_CHILDREN, &used);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* out = fopen(argv[1], "a");
  if (out == NULL) return 2;
  fprintf(out, "%.6f %.6f %.6f %d\n",
          (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9,
          Seconds(used.ru_utime), Seconds(used.ru_stime), code);
  fclose(out);
  return code;
}
