// serial-posix.cc - line devices through termios.
//
// The speed table maps the termios speed constants to bits per second, the
// high speeds included where the system defines them. A device is only
// read: no tcsetattr, no ioctl that changes anything.
#include <fcntl.h>
#include <termios.h>

#include "platform/serial.h"
#include "platform/system_calls.h"

namespace {

struct SpeedEntry {
  speed_t Constant;
  std::uint32_t BitsPerSecond;
};

constexpr SpeedEntry kSpeeds[] = {
    {B50, 50},           {B75, 75},         {B110, 110},     {B134, 134},
    {B150, 150},         {B200, 200},       {B300, 300},     {B600, 600},
    {B1200, 1200},       {B1800, 1800},     {B2400, 2400},   {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},   {B38400, 38400}, {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},
#ifdef B460800
    {B460800, 460800},
#endif
#ifdef B500000
    {B500000, 500000},
#endif
#ifdef B576000
    {B576000, 576000},
#endif
#ifdef B921600
    {B921600, 921600},
#endif
#ifdef B1000000
    {B1000000, 1000000},
#endif
#ifdef B1152000
    {B1152000, 1152000},
#endif
#ifdef B1500000
    {B1500000, 1500000},
#endif
#ifdef B2000000
    {B2000000, 2000000},
#endif
#ifdef B2500000
    {B2500000, 2500000},
#endif
#ifdef B3000000
    {B3000000, 3000000},
#endif
#ifdef B3500000
    {B3500000, 3500000},
#endif
#ifdef B4000000
    {B4000000, 4000000},
#endif
};

}  // namespace

bool OpenLineDevice(const char* name, FileHandle& handle) {
  // O_NONBLOCK: a serial device without CLOCAL would otherwise wait for a
  // carrier, and a FIFO for a writer.
  const int fd =
      SystemCalls.Open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  handle = fd;
  return true;
}

bool IsTerminal(FileHandle handle) { return SystemCalls.IsATty(handle) == 1; }

std::uint32_t TerminalOutputSpeed(FileHandle handle) {
  struct termios settings;
  if (SystemCalls.TcGetAttr(handle, &settings) != 0) return 0;
  const speed_t speed = ::cfgetospeed(&settings);
  for (const SpeedEntry& entry : kSpeeds) {
    if (entry.Constant == speed) return entry.BitsPerSecond;
  }
  return 0;
}

void CloseLineDevice(FileHandle handle) { SystemCalls.Close(handle); }
