// spawn_only.c - the least any driver can do: start the engine and wait.
//
//   spawn_only PROGRAM ARGUMENT...
//
// Starts PROGRAM with the arguments the way the driver does (posix_spawn,
// no search, the same environment), waits for it and exits with its exit
// code. It reads and writes no file, so its time over the engine alone is
// what one more process costs on this machine: the floor under the
// driver's own overhead.
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t child;
  if (posix_spawn(&child, argv[1], NULL, NULL, argv + 1, environ) != 0) {
    return 2;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
