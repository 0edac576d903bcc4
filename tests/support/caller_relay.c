// caller_relay.c - what stands between the engine's line and the caller's
// transfer program in the tests: a telnet layer, or a faulty line.
//
//   caller_relay [OPTION...] -- COMMAND [ARG...]
//
// Runs COMMAND (the caller's transfer program) on pipes and relays between
// them and its own stdin/stdout, which face the engine's line.
//
//   --telnet FAULTS   a telnet client in binary mode: opens with WILL
//                     BINARY and DO BINARY, doubles every 0xFF, and mixes
//                     IAC NOP, a refused option request and a
//                     subnegotiation into the data, split across writes;
//                     from the engine undoes IAC IAC and drops commands. A
//                     lone IAC (one followed by a byte that starts no
//                     command) is a fault; at the end "lone IAC: N" is
//                     written to FAULTS.
//   --flip RATE       flips one bit in a byte, at RATE (0.0001 is 1e-4 of
//                     the bytes), both ways, from a fixed seed
//   --lose WAY:AT:COUNT  bytes AT to AT+COUNT of one way are lost: WAY is
//                     "in" (the engine's bytes to COMMAND) or "out"
//                     (COMMAND's bytes to the engine)
//   --stall WAY:AT:SECS  once AT bytes have gone that way, nothing moves
//                     either way for SECS seconds
//   --flipat WAY:AT   flips one bit of byte AT of one way (one garbled
//                     frame)
//   --seed N          another fixed sequence for --flip
//   --count FILE      at the end "in N out M": the bytes that came each
//                     way
//
// Exits with COMMAND's status.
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
static int Telnet = 0;
static double FlipRate = 0;
// One way through the relay: 0 in (to COMMAND), 1 out (to the engine).
static unsigned long long LoseAt[2], LoseCount[2];
static unsigned long long StallAt[2];
static unsigned StallSeconds[2];
static long long FlipAt[2] = {-1, -1};
static unsigned long long Moved[2];  // bytes that have come each way
static unsigned long long Random = 0x9E3779B97F4A7C15ull;

// A fixed sequence, the same in every run: xorshift64.
static double NextRandom(void) {
  Random ^= Random << 13;
  Random ^= Random >> 7;
  Random ^= Random << 17;
  return (double)(Random >> 11) / 9007199254740992.0;
}

static void Flip(unsigned char* data, size_t size) {
  if (FlipRate <= 0) return;
  for (size_t i = 0; i < size; ++i) {
    if (NextRandom() < FlipRate) data[i] ^= (unsigned char)(1u << (Random % 8));
  }
}

// The faults of one way applied to bytes just read: the stall, the lost
// stretch, the flipped bits. Returns how many bytes go on.
static size_t Damage(int way, unsigned char* data, size_t size) {
  unsigned long long at = Moved[way];
  Moved[way] += size;
  if (StallSeconds[way] > 0 && Moved[way] >= StallAt[way]) {
    sleep(StallSeconds[way]);  // the line freezes both ways
    StallSeconds[way] = 0;
  }
  Flip(data, size);
  if (FlipAt[way] >= 0 && (unsigned long long)FlipAt[way] >= at &&
      (unsigned long long)FlipAt[way] < at + size)
    data[FlipAt[way] - (long long)at] ^= 0x04;
  if (LoseCount[way] == 0) return size;
  size_t kept = 0;
  for (size_t i = 0; i < size; ++i) {
    unsigned long long offset = at + i;
    if (offset >= LoseAt[way] && offset < LoseAt[way] + LoseCount[way])
      continue;
    data[kept++] = data[i];
  }
  return kept;
}

// "in" or "out" at the start of an option's value: its way, the rest
// after the colon in *rest; -1 when it is neither.
static int WayOf(const char* value, const char** rest) {
  if (strncmp(value, "in:", 3) == 0) {
    *rest = value + 3;
    return 0;
  }
  if (strncmp(value, "out:", 4) == 0) {
    *rest = value + 4;
    return 1;
  }
  return -1;
}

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
static int Encode(int fd, unsigned char* data, size_t size) {
  size = Damage(1, data, size);
  if (!Telnet) return WriteAll(fd, data, size);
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
  if (!Telnet) return size;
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

static int Usage(void) {
  fprintf(stderr,
          "usage: caller_relay [--telnet FAULTS] [--flip RATE] "
          "[--lose in|out:AT:COUNT] [--stall in|out:AT:SECS] "
          "[--flipat in|out:AT] [--seed N] [--count FILE] -- COMMAND "
          "[ARG...]\n");
  return 2;
}

int main(int argc, char** argv) {
  const char* faultsPath = NULL;
  const char* countPath = NULL;
  int arg = 1;
  for (; arg < argc && strcmp(argv[arg], "--") != 0; arg += 2) {
    if (arg + 1 >= argc) return Usage();
    const char* value = argv[arg + 1];
    if (strcmp(argv[arg], "--telnet") == 0) {
      Telnet = 1;
      faultsPath = value;
    } else if (strcmp(argv[arg], "--flip") == 0) {
      FlipRate = atof(value);
    } else if (strcmp(argv[arg], "--lose") == 0) {
      const char* rest = NULL;
      int way = WayOf(value, &rest);
      if (way < 0 ||
          sscanf(rest, "%llu:%llu", &LoseAt[way], &LoseCount[way]) != 2)
        return Usage();
    } else if (strcmp(argv[arg], "--stall") == 0) {
      const char* rest = NULL;
      int way = WayOf(value, &rest);
      if (way < 0 ||
          sscanf(rest, "%llu:%u", &StallAt[way], &StallSeconds[way]) != 2)
        return Usage();
    } else if (strcmp(argv[arg], "--flipat") == 0) {
      const char* rest = NULL;
      int way = WayOf(value, &rest);
      if (way < 0 || sscanf(rest, "%lld", &FlipAt[way]) != 1) return Usage();
    } else if (strcmp(argv[arg], "--seed") == 0) {
      Random = 0x9E3779B97F4A7C15ull * (strtoull(value, NULL, 10) + 1);
      if (Random == 0) Random = 1;
    } else if (strcmp(argv[arg], "--count") == 0) {
      countPath = value;
    } else {
      return Usage();
    }
  }
  if (arg + 1 >= argc) return Usage();
  char** command = argv + arg + 1;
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
    execvp(command[0], command);
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  static const unsigned char opening[] = {kIac, kWill, 0, kIac, 253, 0};
  if (Telnet) WriteAll(1, opening, sizeof opening);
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
        size_t kept = Damage(0, buffer, (size_t)n);
        kept = Decode(buffer, kept);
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
  FILE* faults = faultsPath != NULL ? fopen(faultsPath, "w") : NULL;
  if (faults != NULL) {
    fprintf(faults, "lone IAC: %lu\n", LoneIacs);
    fclose(faults);
  }
  FILE* counts = countPath != NULL ? fopen(countPath, "w") : NULL;
  if (counts != NULL) {
    fprintf(counts, "in %llu out %llu\n", Moved[0], Moved[1]);
    fclose(counts);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
