// console-posix.cc - the controlling terminal on POSIX.
#include <fcntl.h>

#include "platform/console.h"
#include "platform/system_calls.h"

bool OpenConsole(FileHandle& handle) {
  const int fd =
      SystemCalls.Open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  handle = fd;
  return true;
}
