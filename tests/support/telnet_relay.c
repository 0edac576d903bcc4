// telnet_relay.c - a caller's telnet layer, for the tests of a line that
// carries telnet.
//
//   telnet_relay FAULTS COMMAND [ARG...]
//
// Runs COMMAND (the caller's transfer program) on pipes and relays between
// them and its own stdin/stdout, which face the engine's line. Towards the
// engine it is a telnet client in binary mode: it opens with WILL BINARY
// and DO BINARY, doubles every 0xFF, and mixes IAC NOP, a refused option
// request and a subnegotiation into the data, split across writes. From
// the engine it undoes IAC IAC and drops commands; a lone IAC (one
// followed by a byte that starts no command) is counted as a fault. At the
// end it writes "lone IAC: N" to FAULTS and exits with COMMAND's status.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kIac = 255, kSb = 250, kSe = 240, kWill = 251 };

static unsigned long LoneIacs = 0;

static int WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

// Our data towards the engine, with the telnet layer around it. Every
// 1000th byte sent is followed by a command, alternately a NOP, a
// request for ECHO and a terminal-type subnegotiation, written apart from
// the data so that it is split across the engine's reads.
static int Encode(int fd, const unsigned char* data, size_t size) {
  static unsigned long sent = 0;
  static int which = 0;
  unsigned char out[2 * 4096];
  size_t n = 0;
  for (size_t i = 0; i < size; ++i) {
    out[n++] = data[i];
    if (data[i] == kIac) out[n++] = kIac;
    if (++sent % 1000 == 0) {
      if (WriteAll(fd, out, n) != 0) return -1;
      n = 0;
      static const unsigned char nop[] = {kIac, 241};
      static const unsigned char echo[] = {kIac, 253, 1};
      static const unsigned char sub[] = {kIac, kSb, 24,  0,   'x',
                                          'x',  kIac, kIac, kIac, kSe};
      const unsigned char* command = which == 0 ? nop : which == 1 ? echo : sub;
      size_t length = which == 0 ? sizeof nop
                      : which == 1 ? sizeof echo
                                   : sizeof sub;
      which = (which + 1) % 3;
      // The command in two writes: its first byte, then the rest.
      if (WriteAll(fd, command, 1) != 0) return -1;
      if (WriteAll(fd, command + 1, length - 1) != 0) return -1;
    }
  }
  return WriteAll(fd, out, n);
}

// The engine's bytes, telnet layer taken out.
static size_t Decode(unsigned char* data, size_t size) {
  static int state = 0;  // 0 data, 1 IAC, 2 option, 3 sub, 4 sub IAC
  size_t kept = 0;
  for (size_t i = 0; i < size; ++i) {
    unsigned char byte = data[i];
    switch (state) {
      case 0:
        if (byte == kIac)
          state = 1;
        else
          data[kept++] = byte;
        break;
      case 1:
        if (byte == kIac) {
          data[kept++] = byte;
          state = 0;
        } else if (byte >= kWill) {
          state = 2;
        } else if (byte == kSb) {
          state = 3;
        } else if (byte >= kSe) {
          state = 0;
        } else {
          ++LoneIacs;  // no command starts with this: our peer's fault
          data[kept++] = byte;
          state = 0;
        }
        break;
      case 2:
        state = 0;
        break;
      case 3:
        if (byte == kIac) state = 4;
        break;
      default:
        state = byte == kSe ? 0 : 3;
        break;
    }
  }
  return kept;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: telnet_relay FAULTS COMMAND [ARG...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return 2;
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  static const unsigned char opening[] = {kIac, kWill, 0, kIac, 253, 0};
  WriteAll(1, opening, sizeof opening);
  unsigned char buffer[4096];
  int childIn = toChild[1], childOut = fromChild[0];
  int lineOpen = 1;
  while (childOut >= 0) {
    struct pollfd fds[2] = {{lineOpen ? 0 : -1, POLLIN, 0},
                            {childOut, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) {
        lineOpen = 0;
        close(childIn);
        childIn = -1;
      } else {
        size_t kept = Decode(buffer, (size_t)n);
        if (childIn >= 0 && WriteAll(childIn, buffer, kept) != 0) {
          close(childIn);
          childIn = -1;
        }
      }
    }
    if (fds[1].revents) {
      ssize_t n = read(childOut, buffer, sizeof buffer);
      if (n <= 0) {
        close(childOut);
        childOut = -1;
      } else if (Encode(1, buffer, (size_t)n) != 0) {
        break;
      }
    }
  }
  if (childIn >= 0) close(childIn);
  int status = 0;
  waitpid(pid, &status, 0);
  FILE* faults = fopen(argv[1], "w");
  if (faults != NULL) {
    fprintf(faults, "lone IAC: %lu\n", LoneIacs);
    fclose(faults);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
