// paced_line.c - a caller's program behind a line of a fixed speed.
//
//   paced_line CPS LINE COMMAND ARGUMENT...
//
// Runs COMMAND with its stdin and stdout on pipes and relays them to the
// terminal LINE (one end of a pseudo-terminal pair), passing at most CPS
// bytes a second each way, as a serial line of CPS x 10 bits per second
// (8N1) would. Credit for idle time is capped at 5 ms of the line's bytes
// (at least 64), about what a UART's FIFO and one wake-up of this relay
// hold, so a pause cannot be made up by a burst. When COMMAND's stdout has closed
// and everything is passed on, waits 50 ms and exits with COMMAND's code.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kChunk = 4096 };

static double credit_cap = 64;

struct Direction {
  int From, To;
  char Data[kChunk];
  size_t Head, Tail;
  double Credit;  // bytes that may be passed on now
  int Open;
};

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static void Earn(struct Direction* d, double bytes) {
  d->Credit += bytes;
  if (d->Credit > credit_cap) d->Credit = credit_cap;
}

// Passes on what the credit allows; returns -1 when the sink is gone.
static int Pass(struct Direction* d) {
  size_t n = d->Tail - d->Head;
  if (n > (size_t)d->Credit) n = (size_t)d->Credit;
  if (n == 0) return 0;
  ssize_t w = write(d->To, d->Data + d->Head, n);
  if (w < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
  d->Head += (size_t)w;
  d->Credit -= (double)w;
  if (d->Head == d->Tail) d->Head = d->Tail = 0;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const double cps = atof(argv[1]);
  const int line = open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK);
  int in[2], out[2];
  if (cps <= 0 || line < 0 || pipe(in) != 0 || pipe(out) != 0) return 2;
  if (cps / 200 > credit_cap) credit_cap = cps / 200;
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0), dup2(out[1], 1);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]), close(line);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  close(in[0]), close(out[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  struct Direction up = {.From = out[0], .To = line, .Open = 1};
  struct Direction down = {.From = line, .To = in[1], .Open = 1};
  double last = Now();
  while (up.Open || up.Tail > up.Head) {
    struct pollfd fds[2] = {
        {up.Tail == 0 && up.Open ? up.From : -1, POLLIN, 0},
        {down.Tail == 0 && down.Open ? down.From : -1, POLLIN, 0}};
    // Wake when a byte's worth of credit has come, when data waits.
    const int waiting = up.Tail > up.Head || down.Tail > down.Head;
    int timeout = waiting ? 1 : 100;
    poll(fds, 2, timeout);
    const double now = Now();
    Earn(&up, (now - last) * cps);
    Earn(&down, (now - last) * cps);
    last = now;
    if (fds[0].revents) {
      ssize_t n = read(up.From, up.Data, sizeof up.Data);
      if (n > 0) up.Tail = (size_t)n;
      else if (n == 0 || errno != EAGAIN) up.Open = 0;
    }
    if (fds[1].revents) {
      ssize_t n = read(down.From, down.Data, sizeof down.Data);
      if (n > 0) down.Tail = (size_t)n;
      else if (n == 0 || (errno != EAGAIN && errno != EINTR)) down.Open = 0;
    }
    if (Pass(&up) < 0) break;
    if (down.Open && Pass(&down) < 0) down.Open = 0;
  }
  struct timespec linger = {0, 50000000};
  nanosleep(&linger, NULL);
  close(line);
  close(in[1]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
