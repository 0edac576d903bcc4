// line.cc - opens, configures and gives back the transfer line.
//
// A device is opened O_NOCTTY (and O_NONBLOCK so a modem line without
// carrier does not block the open). A terminal gets cfmakeraw at its own
// speed with HUPCL cleared; a pipe or socket is used as it is, and a
// Unix-domain socket named as the device is connected to.
#include "line/line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/port_device.h"
#include "system.h"

namespace vizave {
namespace {

void SetNonBlocking(int fd, int& saved) {
  saved = SystemCalls.Fcntl(fd, F_GETFL, 0);
  if (saved >= 0) SystemCalls.Fcntl(fd, F_SETFL, saved | O_NONBLOCK);
}

void SleepMillis(int millis) {
  struct timespec pause = {millis / 1000, (millis % 1000) * 1000000L};
  SystemCalls.Sleep(&pause, nullptr);
}

// A Unix-domain socket named as the device (a bridge's listening end):
// connected to instead of opened. -1 with errno set when it cannot be.
int ConnectSocket(const std::string& path) {
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = SystemCalls.Socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (SystemCalls.Connect(fd,
                          reinterpret_cast<const struct sockaddr*>(&address),
                          sizeof address) != 0) {
    const int saved = errno;
    SystemCalls.Close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

bool OpenLine(int port, Line& line, std::string& error) {
  const PortVariableName envName = PortVariableOf(unsigned(port));
  const char* device = PortDevice(unsigned(port), std::getenv(envName.Chars));
  if (device == nullptr) {
    error = "no line for port " + std::to_string(port) + " (set " +
            envName.Chars + ")";
    return false;
  }
  line.Device = device;
  if (line.Device == kStandardInputName) {
    line.ReadFd = STDIN_FILENO;
    line.WriteFd = STDOUT_FILENO;
    line.Owned = false;
  } else {
    int fd = SystemCalls.Open(line.Device.c_str(),
                              O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    struct stat info;
    if (fd < 0 && errno == ENXIO &&
        SystemCalls.Stat(line.Device.c_str(), &info) == 0 &&
        S_ISSOCK(info.st_mode))
      fd = ConnectSocket(line.Device);
    if (fd < 0) {
      error = "cannot open line " + line.Device + ": " + strerror(errno);
      return false;
    }
    int flags = SystemCalls.Fcntl(fd, F_GETFL, 0);
    if (flags >= 0) SystemCalls.Fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    line.ReadFd = line.WriteFd = fd;
    line.Owned = true;
  }
  line.IsTerminal = SystemCalls.IsATty(line.ReadFd) == 1;
  if (line.IsTerminal && SystemCalls.TcGetAttr(line.ReadFd, &line.Saved) == 0) {
    line.HaveSaved = true;
    struct termios raw = line.Saved;
    cfmakeraw(&raw);
    raw.c_cflag &= ~HUPCL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (SystemCalls.TcSetAttr(line.ReadFd, TCSANOW, &raw) != 0) {
      error = "cannot set raw mode on " + line.Device + ": " + strerror(errno);
      RestoreLine(line);
      return false;
    }
  }
  SetNonBlocking(line.ReadFd, line.SavedReadFlags);
  if (line.WriteFd != line.ReadFd)
    SetNonBlocking(line.WriteFd, line.SavedWriteFlags);
  return true;
}

Carrier ReadCarrier(const Line& line) {
  if (!line.IsTerminal) return Carrier::Unknown;
  int bits = 0;
  if (SystemCalls.Ioctl(line.ReadFd, TIOCMGET, &bits) != 0)
    return Carrier::Unknown;
  return (bits & TIOCM_CD) != 0 ? Carrier::Present : Carrier::Lost;
}

void DrainLine(const Line& line, int millis) {
  if (!line.IsTerminal) return;
  for (int waited = 0; waited < millis; waited += 10) {
    int queued = 0;
    if (SystemCalls.Ioctl(line.WriteFd, TIOCOUTQ, &queued) != 0 || queued <= 0)
      return;
    SleepMillis(10);
  }
}

bool StderrIsLine(const Line& line) {
  struct stat err, out;
  if (SystemCalls.StatOpen(STDERR_FILENO, &err) != 0 ||
      SystemCalls.StatOpen(line.WriteFd, &out) != 0)
    return false;
  return err.st_dev == out.st_dev && err.st_ino == out.st_ino;
}

void RestoreLine(Line& line) {
  if (line.ReadFd < 0) return;
  if (line.HaveSaved) SystemCalls.TcSetAttr(line.ReadFd, TCSANOW, &line.Saved);
  if (line.SavedReadFlags >= 0)
    SystemCalls.Fcntl(line.ReadFd, F_SETFL, line.SavedReadFlags);
  if (line.WriteFd != line.ReadFd && line.SavedWriteFlags >= 0)
    SystemCalls.Fcntl(line.WriteFd, F_SETFL, line.SavedWriteFlags);
  if (line.Owned) SystemCalls.Close(line.ReadFd);
  line.ReadFd = line.WriteFd = -1;
  line.HaveSaved = false;
}

}  // namespace vizave
