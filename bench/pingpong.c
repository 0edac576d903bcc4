// pingpong.c - the round trip of a stop-and-wait exchange on the test bed.
//
//   pingpong node LINE COUNT BLOCK   writes COUNT blocks of BLOCK bytes to
//                                    LINE, each after the 1-byte answer to
//                                    the one before; prints the seconds
//                                    per exchange
//   pingpong peer BLOCK              on stdin and stdout: reads BLOCK
//                                    bytes, answers one byte, until EOF
//
// The peer runs where the caller's lrzsz would (behind socat's pipes, or
// behind bench/paced_line.c), so an exchange crosses the same relays a
// YMODEM block and its ACK do.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int ReadAll(int fd, char* data, size_t n) {
  while (n > 0) {
    ssize_t r = read(fd, data, n);
    if (r <= 0) return -1;
    data += r, n -= (size_t)r;
  }
  return 0;
}

int main(int argc, char** argv) {
  static char block[65536];
  if (argc == 3 && strcmp(argv[1], "peer") == 0) {
    size_t size = (size_t)atol(argv[2]);
    if (size == 0 || size > sizeof block) return 2;
    while (ReadAll(0, block, size) == 0) {
      if (write(1, "\006", 1) != 1) return 1;
    }
    return 0;
  }
  if (argc != 5 || strcmp(argv[1], "node") != 0) {
    fputs("usage: pingpong node LINE COUNT BLOCK | pingpong peer BLOCK\n", stderr);
    return 2;
  }
  int fd = open(argv[2], O_RDWR | O_NOCTTY);
  long count = atol(argv[3]);
  size_t size = (size_t)atol(argv[4]);
  if (fd < 0 || count <= 0 || size == 0 || size > sizeof block) return 2;
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  memset(block, 'x', size);
  char answer;
  // One exchange first, not counted: the peer may still be starting.
  if (write(fd, block, size) != (ssize_t)size || ReadAll(fd, &answer, 1) != 0) return 1;
  double start = Now();
  for (long i = 0; i < count; i++) {
    if (write(fd, block, size) != (ssize_t)size || ReadAll(fd, &answer, 1) != 0) return 1;
  }
  printf("%.9f\n", (Now() - start) / count);
  return 0;
}
