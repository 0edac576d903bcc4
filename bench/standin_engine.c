// standin_engine.c - an engine that moves nothing: it copies a prepared
// transfer log into place and ends, for timing the driver around it.
//
// Started as ./vizave.com with the driver's arguments, it copies the file
// named by ZAPTA_BENCH_LOG to the file its "L<name>" argument names and
// exits 0. For the checks that compare outputs it can also keep a copy of
// the send list its "@<name>" argument names (ZAPTA_BENCH_SENDLIST) and
// its arguments, one a line (ZAPTA_BENCH_ARGS); the timed runs set neither.
// It uses only open, read, write and close, so it costs about as little as
// an engine can: one process that writes its log.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kNoLogArgument = 2, kCannotCopy = 3 };

static char buffer[65536];

// Copies the file `from` to `to`, created or emptied; 0 when it worked.
static int CopyFile(const char* from, const char* to) {
  const int in = open(from, O_RDONLY);
  if (in < 0) return -1;
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return -1;
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0) {
    if (write(out, buffer, (size_t)n) != n) return -1;
  }
  close(in);
  return (n < 0 || close(out) != 0) ? -1 : 0;
}

// Writes the arguments, one a line, to `to`; 0 when it worked.
static int WriteArguments(int argc, char** argv, const char* to) {
  const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return -1;
  for (int i = 1; i < argc; ++i) {
    const size_t length = strlen(argv[i]);
    if (write(out, argv[i], length) != (ssize_t)length) return -1;
    if (write(out, "\n", 1) != 1) return -1;
  }
  return close(out);
}

int main(int argc, char** argv) {
  const char* log = NULL;
  const char* list = NULL;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == 'L' && log == NULL) log = argv[i] + 1;
    if (argv[i][0] == '@') list = argv[i] + 1;
  }
  const char* prepared = getenv("ZAPTA_BENCH_LOG");
  if (log == NULL || prepared == NULL) return kNoLogArgument;

  const char* keepArguments = getenv("ZAPTA_BENCH_ARGS");
  if (keepArguments != NULL && WriteArguments(argc, argv, keepArguments) != 0) {
    return kCannotCopy;
  }
  const char* keepList = getenv("ZAPTA_BENCH_SENDLIST");
  if (keepList != NULL && list != NULL && CopyFile(list, keepList) != 0) {
    return kCannotCopy;
  }
  return CopyFile(prepared, log) == 0 ? 0 : kCannotCopy;
}
