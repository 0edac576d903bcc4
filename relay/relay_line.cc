// relay_line.cc - the relay's line: bytes between the device and the
// emulator's pseudo-terminal, and the hand-over to one run at a time.
//
// Rule kept: while a run holds the line, not one byte passes between the
// emulator and the device either way; what the emulator wrote before the
// hold goes out first, and after the hold everything passes as before,
// on a device that was never closed.
#include "relay_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system.h"

namespace {

constexpr int kPollMillis = 500;
constexpr int kWriteWaitMillis = 2000;
constexpr std::size_t kChunk = 4096;

std::string Reason(const std::string& what, const std::string& path) {
  return what + " (" + path + "): " + std::strerror(errno);
}

// Writes all of `data` to `fd`, waiting for room at most kWriteWaitMillis
// each time; false when the rest had to be dropped.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = SystemCalls.Write(fd, data, size);
    if (wrote > 0) {
      data += wrote;
      size -= static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN) return false;
    pollfd room = {fd, POLLOUT, 0};
    if (SystemCalls.Poll(&room, 1, kWriteWaitMillis) <= 0) return false;
  }
  return true;
}

// Everything the emulator has written and the relay not yet read, out to
// the device.
void FlushEmulator(RelayLine* line) {
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = SystemCalls.Read(line->Master, buffer, sizeof buffer);
    if (got <= 0) return;
    WriteAll(line->Device, buffer, static_cast<std::size_t>(got));
  }
}

// The output speed the emulator set on its side, onto the device.
void CarrySpeed(RelayLine* line) {
  termios emulator{};
  if (SystemCalls.TcGetAttr(line->Slave, &emulator) != 0) return;
  const speed_t speed = cfgetospeed(&emulator);
  if (speed == line->Speed) return;
  termios device{};
  if (SystemCalls.TcGetAttr(line->Device, &device) != 0) return;
  cfsetospeed(&device, speed);
  cfsetispeed(&device, speed);
  if (SystemCalls.TcSetAttr(line->Device, TCSANOW, &device) == 0) {
    line->Speed = speed;
  }
}

void Hand(RelayLine* line) {
  const int holder = SystemCalls.Accept(line->Listener, nullptr, nullptr);
  if (holder < 0) return;
  SystemCalls.Fcntl(holder, F_SETFD, FD_CLOEXEC);
  if (line->Holder >= 0) {
    // One run at a time: a second one is told nothing and must not run.
    SystemCalls.Close(holder);
    return;
  }
  FlushEmulator(line);
  line->Holder = holder;
  line->Dropped = 0;
  static const char kHeld[] = "held\n";
  SystemCalls.Write(holder, kHeld, sizeof kHeld - 1);
  std::fprintf(stderr, "zapta-relay: the line is handed to a run\n");
}

void TakeBack(RelayLine* line) {
  char buffer[64];
  const ssize_t got = SystemCalls.Read(line->Holder, buffer, sizeof buffer);
  if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) return;
  SystemCalls.Close(line->Holder);
  line->Holder = -1;
  std::fprintf(stderr,
               "zapta-relay: the line is back (%zu bytes the emulator wrote "
               "meanwhile dropped)\n",
               line->Dropped);
}

bool MakeTerminal(RelayLine* line, std::string* error) {
  line->Master = SystemCalls.Open(
      "/dev/ptmx", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (line->Master < 0) {
    *error = Reason("cannot make a pseudo-terminal", "/dev/ptmx");
    return false;
  }
  int unlock = 0;
  unsigned number = 0;
  if (SystemCalls.Ioctl(line->Master, TIOCSPTLCK, &unlock) != 0 ||
      SystemCalls.Ioctl(line->Master, TIOCGPTN, &number) != 0) {
    *error = Reason("cannot unlock the pseudo-terminal", "/dev/ptmx");
    return false;
  }
  const std::string slave = "/dev/pts/" + std::to_string(number);
  line->Slave = SystemCalls.Open(slave.c_str(),
                                 O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  termios settings{};
  if (line->Slave < 0 || SystemCalls.TcGetAttr(line->Slave, &settings) != 0) {
    *error = Reason("cannot open the pseudo-terminal", slave);
    return false;
  }
  cfmakeraw(&settings);
  cfsetospeed(&settings, line->Speed);
  cfsetispeed(&settings, line->Speed);
  SystemCalls.TcSetAttr(line->Slave, TCSANOW, &settings);
  // The link is put in place whole: a new one beside it, renamed over.
  const std::string fresh = line->Paths.Link + ".new";
  SystemCalls.Unlink(fresh.c_str());
  if (SystemCalls.Symlink(slave.c_str(), fresh.c_str()) != 0 ||
      SystemCalls.Rename(fresh.c_str(), line->Paths.Link.c_str()) != 0) {
    *error = Reason("cannot make the link", line->Paths.Link);
    return false;
  }
  line->LinkMade = true;
  return true;
}

bool Listen(RelayLine* line, std::string* error) {
  const std::string& path = line->Paths.Socket;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    *error = Reason("cannot listen", path);
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Only an old socket of ours is replaced, never another kind of file.
  struct stat old {};
  if (SystemCalls.Stat(path.c_str(), &old) == 0) {
    if (!S_ISSOCK(old.st_mode)) {
      errno = EEXIST;
      *error = Reason("cannot listen: not a socket", path);
      return false;
    }
    SystemCalls.Unlink(path.c_str());
  }
  line->Listener = SystemCalls.Socket(
      AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // The socket is the relay's user's alone: only its runs may hold the line.
  const mode_t mask = SystemCalls.UMask(077);
  const bool bound =
      line->Listener >= 0 &&
      SystemCalls.Bind(line->Listener, reinterpret_cast<sockaddr*>(&address),
                       sizeof address) == 0;
  SystemCalls.UMask(mask);
  line->SocketMade = bound;
  if (!bound || SystemCalls.Listen(line->Listener, 4) != 0) {
    *error = Reason("cannot listen", path);
    return false;
  }
  return true;
}

}  // namespace

bool OpenRelayLine(const RelayPaths& paths, RelayLine* line,
                   std::string* error) {
  *line = RelayLine{};
  line->Paths = paths;
  line->Device = SystemCalls.Open(
      paths.Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  termios settings{};
  if (line->Device < 0) {
    *error = Reason("cannot open the line", paths.Device);
    return false;
  }
  if (SystemCalls.TcGetAttr(line->Device, &settings) != 0) {
    *error = Reason("the line is no terminal", paths.Device);
    CloseRelayLine(line);
    return false;
  }
  line->Speed = cfgetospeed(&settings);
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  if (SystemCalls.TcSetAttr(line->Device, TCSANOW, &settings) != 0) {
    *error = Reason("cannot set the line raw", paths.Device);
    CloseRelayLine(line);
    return false;
  }
  if (!MakeTerminal(line, error) || !Listen(line, error)) {
    CloseRelayLine(line);
    return false;
  }
  return true;
}

bool RunRelayLine(RelayLine* line, const volatile std::sig_atomic_t* stop,
                  std::string* error) {
  char buffer[kChunk];
  while (*stop == 0) {
    const bool held = line->Holder >= 0;
    // The engine's line keeps its settings while it has it.
    if (!held) CarrySpeed(line);
    // While held, the device is not even looked at: it is the engine's.
    pollfd watched[4] = {{line->Master, POLLIN, 0},
                         {line->Listener, POLLIN, 0},
                         {held ? line->Holder : line->Device, POLLIN, 0},
                         {-1, 0, 0}};
    const int ready = SystemCalls.Poll(watched, 3, kPollMillis);
    if (ready < 0) {
      if (errno == EINTR) continue;
      *error = Reason("cannot wait for the line", line->Paths.Device);
      return false;
    }
    if (ready == 0) continue;
    if (watched[0].revents != 0) {
      const ssize_t got = SystemCalls.Read(line->Master, buffer, sizeof buffer);
      if (got > 0 && line->Holder >= 0) {
        line->Dropped += static_cast<std::size_t>(got);
      } else if (got > 0) {
        WriteAll(line->Device, buffer, static_cast<std::size_t>(got));
      }
    }
    if (watched[2].revents != 0 && held) {
      TakeBack(line);
    } else if (watched[2].revents != 0) {
      const ssize_t got = SystemCalls.Read(line->Device, buffer, sizeof buffer);
      if (got > 0) {
        WriteAll(line->Master, buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (got == 0) errno = EIO;
        *error = Reason("the line failed", line->Paths.Device);
        return false;
      }
    }
    if (watched[1].revents != 0) Hand(line);
  }
  return true;
}

void CloseRelayLine(RelayLine* line) {
  for (int* fd : {&line->Holder, &line->Listener, &line->Slave, &line->Master,
                  &line->Device}) {
    if (*fd >= 0) SystemCalls.Close(*fd);
    *fd = -1;
  }
  if (line->LinkMade) SystemCalls.Unlink(line->Paths.Link.c_str());
  if (line->SocketMade) SystemCalls.Unlink(line->Paths.Socket.c_str());
  line->LinkMade = line->SocketMade = false;
}
