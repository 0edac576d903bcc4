// floor.cc - the least a driver must do for a request, and nothing more.
//
//   floor TASK ENGINE-ARGUMENT...
//
// Built like the driver (the same g++, flags, C library and link mode; no
// C++ library at run time), it does only the file work a request needs and
// starts the engine: reads the control file EZapta<nn>.ctl whole, takes the
// activity log's path from its Log line, erases the old work files, writes
// the send list from the Send lines in one write, starts ./vizave.com with
// the given arguments and waits, then reads the transfer log whole and
// writes a result line and an activity line (one O_APPEND write each) per
// record, and erases the transfer log and the send list. No checks, no
// messages, no banner, no line-rate probe: its time under the driver's is
// what the driver's care costs.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

char control[1 << 16], list[1 << 16], records[1 << 16];

// Reads a whole (small) file; its length, or -1.
long ReadWhole(const char* name, char* into, long room) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long got = 0, n;
  while ((n = read(fd, into + got, size_t(room - got))) > 0) got += n;
  close(fd);
  return got;
}

// The next line of text[at, end): its start, with *next after its LF.
const char* NextLine(const char* text, long end, long* at, long* length) {
  const char* start = text + *at;
  const char* lf =
      static_cast<const char*>(memchr(start, '\n', size_t(end - *at)));
  const long stop = lf != nullptr ? lf - text : end;
  *length = stop - *at;
  if (*length > 0 && start[*length - 1] == '\r') --*length;
  *at = lf != nullptr ? stop + 1 : end;
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char ctl[32], lst[32], res[32], xfer[32], log[256] = "";
  snprintf(ctl, sizeof ctl, "EZapta%02d.ctl", atoi(argv[1]));
  snprintf(lst, sizeof lst, "EZapta%02d.lst", atoi(argv[1]));
  snprintf(res, sizeof res, "EZapta%02d.log", atoi(argv[1]));
  snprintf(xfer, sizeof xfer, "xfer%02d.log", atoi(argv[1]));
  const long size = ReadWhole(ctl, control, sizeof control);
  if (size < 0) return 1;
  long at = 0, length = 0, listed = 0;
  while (at < size) {
    const char* line = NextLine(control, size, &at, &length);
    if (length > 4 && strncmp(line, "Log ", 4) == 0 &&
        length - 4 < long(sizeof log)) {
      memcpy(log, line + 4, size_t(length - 4));
      log[length - 4] = '\0';
    } else if (length > 5 && strncmp(line, "Send ", 5) == 0) {
      memcpy(list + listed, line + 5, size_t(length - 5));
      listed += length - 5;
      list[listed++] = '\r';
      list[listed++] = '\n';
    }
  }
  unlink(lst), unlink(res), unlink(xfer);
  int fd = open(lst, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, list, size_t(listed)) != listed) return 1;
  close(fd);

  argv[1] = const_cast<char*>("./vizave.com");
  pid_t engine;
  if (posix_spawn(&engine, argv[1], nullptr, nullptr, argv + 1, environ) != 0)
    return 2;
  int status = 0;
  waitpid(engine, &status, 0);

  const long logged = ReadWhole(xfer, records, sizeof records);
  const int result = open(res, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int activity = open(log, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (logged < 0 || result < 0 || activity < 0) return 1;
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%d %b %H:%M:%S", &local);
  at = 0;
  while (at < logged) {
    const char* line = NextLine(records, logged, &at, &length);
    // status, size, ... the name is the 11th field.
    const char* fields[12];
    int count = 0;
    for (long i = 0; i < length && count < 12;) {
      while (i < length && line[i] == ' ') ++i;
      if (i < length) fields[count++] = line + i;
      while (i < length && line[i] != ' ') ++i;
    }
    if (count < 11) continue;
    const int name_length = int(strcspn(fields[10], " \r\n"));
    const int size_length = int(strcspn(fields[1], " "));
    char text[512];
    int n;
    if (line[0] == 'S') {
      n = snprintf(text, sizeof text, "Sent %.*s %.*s\r\n", name_length,
                   fields[10], size_length, fields[1]);
      if (write(result, text, size_t(n)) != n) return 1;
    }
    n = snprintf(text, sizeof text, "= %s OPUS DL-Zapta8K %.*s (%s)\r\n", stamp,
                 name_length, fields[10], line[0] == 'S' ? "sent" : "aborted");
    if (write(activity, text, size_t(n)) != n) return 1;
  }
  close(activity), close(result);
  unlink(xfer), unlink(lst);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
