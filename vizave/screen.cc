// screen.cc - the controlling terminal, opened for the display.
#include "screen.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vizave {
namespace {

// True when `fd` is our controlling terminal. (/dev/tty itself cannot be
// compared by device number: it is a device of its own that stands for
// the terminal.)
bool IsControllingTerminal(int fd) {
  if (fd < 0 || isatty(fd) != 1) return false;
  const pid_t session = tcgetsid(fd);
  return session >= 0 && session == getsid(0);
}

void Write(TransferDisplay& display, const std::string& text) {
  if (display.Fd < 0 || text.empty()) return;
  const ssize_t n = write(display.Fd, text.data(), text.size());
  if (n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
    return;  // what did not fit is lost; the next frame redraws the line
  close(display.Fd);  // hung up or gone: no more display
  display.Fd = -1;
}

}  // namespace

void OpenTransferDisplay(const Line& line, std::size_t batchFiles,
                         TransferDisplay& display) {
  display.State = DisplayState{};
  display.State.BatchFiles = batchFiles;
  // The caller on our own terminal: nothing may reach it.
  if (IsControllingTerminal(line.ReadFd) || IsControllingTerminal(line.WriteFd))
    return;
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  // A background engine writing to a terminal with `tostop` would be
  // stopped, and the transfer with it; ignored, the write goes through.
  signal(SIGTTOU, SIG_IGN);
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    display.State.Width = size.ws_col;
  display.Fd = fd;
}

void DrawTransfer(TransferDisplay& display, const ProgressTracker& tracker,
                  std::int64_t now, std::uint64_t unsent) {
  if (display.Fd < 0) return;
  Write(display, DisplayFrame(display.State, tracker, now, unsent));
}

std::uint64_t BytesNotOnLine(int fromLrzsz, std::uint64_t relayed,
                             const Line& line) {
  std::uint64_t bytes = relayed;
  int queued = 0;
  if (fromLrzsz >= 0 && ioctl(fromLrzsz, FIONREAD, &queued) == 0 && queued > 0)
    bytes += static_cast<std::uint64_t>(queued);
  if (line.IsTerminal && ioctl(line.WriteFd, TIOCOUTQ, &queued) == 0 &&
      queued > 0)
    bytes += static_cast<std::uint64_t>(queued);
  return bytes;
}

void CloseTransferDisplay(TransferDisplay& display,
                          const ProgressTracker& tracker) {
  if (display.Fd < 0) return;
  Write(display, DisplayEnd(display.State, tracker));
  if (display.Fd >= 0) close(display.Fd);
  display.Fd = -1;
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace vizave
