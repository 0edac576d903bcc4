// console-posix.cc - the controlling terminal on POSIX.
//
// The controlling terminal is the one whose session is this process's;
// /dev/tty stands for it but cannot be compared by device number, so a
// device is compared with the standard handles that are that terminal.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/console.h"
#include "platform/system_calls.h"

namespace {

constexpr int kStandardHandles = 3;

}  // namespace

bool OpenConsole(FileHandle& handle) {
  const int fd =
      SystemCalls.Open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  handle = fd;
  return true;
}

bool IsConsoleHandle(FileHandle handle) {
  if (SystemCalls.IsATty(handle) != 1) return false;
  const pid_t session = SystemCalls.TcGetSid(handle);
  return session >= 0 && session == SystemCalls.GetSid(0);
}

bool IsConsoleDevice(const char* path) {
  struct stat device;
  if (SystemCalls.Stat(path, &device) != 0 || !S_ISCHR(device.st_mode)) {
    return false;
  }
  for (int fd = 0; fd < kStandardHandles; ++fd) {
    struct stat console;
    if (IsConsoleHandle(fd) && SystemCalls.StatOpen(fd, &console) == 0 &&
        S_ISCHR(console.st_mode) && console.st_rdev == device.st_rdev) {
      return true;
    }
  }
  return false;
}
