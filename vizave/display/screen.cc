// screen.cc - the controlling terminal, opened and written for the display.
//
// Opened on its own (/dev/tty, non-blocking), so the line's descriptors
// and the standard ones are never written. A short write keeps what is
// left, up to kPendingBytes, for the next draw; beyond that the text is
// dropped, but never in the middle of the erase sequence, whose end is
// kept so the terminal does not read the next text as part of it.
#include "display/screen.h"

#include <cerrno>

#include "system.h"

namespace vizave::display {
namespace {

constexpr char kEraseToEnd[] = "\033[K";
constexpr std::size_t kEraseSize = sizeof kEraseToEnd - 1;

// True when `fd` is our controlling terminal. (/dev/tty itself cannot be
// compared by device number: it is a device of its own that stands for
// the terminal.)
bool IsControllingTerminal(int fd) {
  if (fd < 0 || SystemCalls.IsATty(fd) != 1) return false;
  const pid_t session = SystemCalls.TcGetSid(fd);
  return session >= 0 && session == SystemCalls.GetSid(0);
}

// What must still be written of an erase sequence cut after `written`
// bytes of `text`: the sequence's remaining bytes, else nothing.
std::string CutSequence(const std::string& text, std::size_t written) {
  for (std::size_t part = 1; part < kEraseSize && part <= written; ++part) {
    const std::size_t start = written - part;
    if (start + kEraseSize <= text.size() &&
        text.compare(start, kEraseSize, kEraseToEnd) == 0)
      return std::string(kEraseToEnd + part);
  }
  return {};
}

// Writes what waits and `text` without waiting; see the file's head.
void Write(Screen& screen, std::string text) {
  if (screen.Fd < 0) return;
  text = screen.Pending + text;
  screen.Pending.clear();
  if (text.empty()) return;
  const ssize_t n = SystemCalls.Write(screen.Fd, text.data(), text.size());
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    SystemCalls.Close(screen.Fd);  // hung up or gone: no more display
    screen.Fd = -1;
    return;
  }
  const std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (written >= text.size()) return;
  if (text.size() - written <= kPendingBytes)
    screen.Pending = text.substr(written);
  else
    screen.Pending = CutSequence(text, written);
}

// Asks for the width; a terminal that does not say keeps the last one.
void ReadWidth(Screen& screen) {
  const int columns = screen.Columns != nullptr ? screen.Columns(screen.Fd) : 0;
  if (columns > 0) screen.Width = columns;
}

}  // namespace

int TerminalColumns(int fd) {
  struct winsize size = {};
  if (fd < 0 || SystemCalls.Ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void OpenScreen(const Line& line, Screen& screen) {
  screen.Fd = -1;
  screen.State = DisplayState{};
  screen.Pending.clear();
  // The caller on our own terminal: nothing may reach it.
  if (IsControllingTerminal(line.ReadFd) || IsControllingTerminal(line.WriteFd))
    return;
  const int fd = SystemCalls.Open(
      "/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return;
  // A background engine writing to a terminal with `tostop` would be
  // stopped, and the transfer with it; ignored, the write goes through.
  SystemCalls.Signal(SIGTTOU, SIG_IGN);
  screen.Fd = fd;
  ReadWidth(screen);
}

void DrawScreen(Screen& screen, const TransferView& view,
                std::int64_t nowMillis) {
  if (screen.Fd < 0) return;
  if (!FrameDue(screen.State, view, nowMillis)) {
    if (!screen.Pending.empty()) Write(screen, {});
    return;
  }
  ReadWidth(screen);
  Write(screen, DisplayFrame(screen.State, view, screen.Width, nowMillis));
}

void ShowNotice(Screen& screen, const std::string& text) {
  if (screen.Fd < 0) return;
  ReadWidth(screen);
  Write(screen, NoticeFrame(screen.State, text, screen.Width));
}

void CloseScreen(Screen& screen, const TransferView& view,
                 std::int64_t nowMillis) {
  if (screen.Fd < 0) return;
  ReadWidth(screen);
  if (view.Ended) {
    Write(screen, DisplayFrame(screen.State, view, screen.Width, nowMillis));
  } else {
    TransferView ended = view;
    EndView(ended, StopReason::None, nowMillis);
    Write(screen, DisplayFrame(screen.State, ended, screen.Width, nowMillis));
  }
  if (screen.Fd >= 0) SystemCalls.Close(screen.Fd);
  screen.Fd = -1;
  screen.Pending.clear();
}

}  // namespace vizave::display
