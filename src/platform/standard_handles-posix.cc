// standard_handles-posix.cc - /dev/null on the closed standard handles.
//
// _exit is called directly, not through the table: nothing is open yet
// that a test could be handed back.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_handles.h"
#include "platform/system_calls.h"

void OpenClosedStandardHandles() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (SystemCalls.Fcntl(fd, F_GETFD, 0) != -1 || errno != EBADF) continue;
    // The lower numbers are open, so the lowest free one is this one.
    const int opened = SystemCalls.Open("/dev/null", O_RDWR | O_NOCTTY, 0);
    if (opened != fd) _exit(1);
  }
}
