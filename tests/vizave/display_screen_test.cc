// display_screen_test.cc - the screen's drawing, on a pipe in place of the
// terminal, with the width given through its seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "display/screen.h"

namespace vizave::display {
namespace {

int Columns = 80;
int ColumnsAsked = 0;

int FakeColumns(int) {
  ++ColumnsAsked;
  return Columns;
}

struct Pipe {
  int Read = -1;
  int Write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      Read = fds[0];
      Write = fds[1];
    }
  }
  ~Pipe() {
    if (Read >= 0) close(Read);
  }
  std::string Drain() const {
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = read(Read, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
};

Screen OnPipe(const Pipe& pipe) {
  Screen screen;
  screen.Fd = pipe.Write;
  screen.Columns = FakeColumns;
  return screen;
}

// The rows the terminal shows, each line between CRs and LFs without the
// erase sequence.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::string row;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (!row.empty()) rows.push_back(row);
      row.clear();
    } else if (text.compare(i, 3, "\033[K") == 0) {
      i += 2;
    } else {
      row += text[i];
    }
  }
  return rows;
}

TEST(DisplayScreenTest, TheWidthIsReadAgainBeforeEachRedraw) {
  Pipe pipe;
  ASSERT_GE(pipe.Write, 0);
  Screen screen = OnPipe(pipe);
  TransferView view = SendView({std::string(70, 'n') + ".zip", "b"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  ColumnsAsked = 0;
  Columns = 100;
  DrawScreen(screen, view, 0);
  for (const std::string& row : Rows(pipe.Drain())) EXPECT_LE(row.size(), 99u);
  // The console shrinks to 40 columns.
  Columns = 40;
  NoteStreamed(view, 5000, 100);
  DrawScreen(screen, view, 100);  // not due yet: the width is not asked
  EXPECT_EQ(1, ColumnsAsked);
  EXPECT_EQ("", pipe.Drain());
  NoteStreamed(view, 10000, 250);
  DrawScreen(screen, view, 250);
  EXPECT_EQ(2, ColumnsAsked);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 1000000, FileEnd::Delivered),
             300);
  EndView(view, StopReason::None, 300);
  DrawScreen(screen, view, 300);
  const std::vector<std::string> rows = Rows(pipe.Drain());
  ASSERT_EQ(4u, rows.size());  // progress, two last lines, summary
  for (const std::string& row : rows) EXPECT_LE(row.size(), 39u) << row;
  EXPECT_EQ("file 2/2  b  not sent", rows[2]);
  CloseScreen(screen, view, 400);
  EXPECT_EQ(-1, screen.Fd);
  EXPECT_EQ("", pipe.Drain());  // the end was written once
}

TEST(DisplayScreenTest, AWidthTheTerminalDoesNotGiveKeepsTheLastOne) {
  Pipe pipe;
  Screen screen = OnPipe(pipe);
  TransferView view = SendView({"a"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 5), 0);
  Columns = 0;
  screen.Width = 30;
  DrawScreen(screen, view, 0);
  EXPECT_EQ(30, screen.Width);
  EXPECT_EQ(std::vector<std::string>{"file 1/1  a  starting"},  // not 80
            Rows(pipe.Drain()));
  CloseScreen(screen, view, 0);
}

TEST(DisplayScreenTest, AFullTerminalGetsTheTextLater) {
  Pipe pipe;
  Screen screen = OnPipe(pipe);
  Columns = 80;
  // Fill the pipe until it takes no more.
  const std::string block(4096, 'x');
  while (write(pipe.Write, block.data(), block.size()) > 0) {
  }
  TransferView view = SendView({"a"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 5), 0);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 0, FileEnd::Refused), 0);
  DrawScreen(screen, view, 0);
  EXPECT_FALSE(screen.Pending.empty());
  std::string drained = pipe.Drain();
  EXPECT_EQ(std::string::npos, drained.find("file")) << "written while full";
  DrawScreen(screen, view, 10);  // nothing due: what waits goes out
  EXPECT_EQ("\rfile 1/1  a  refused\033[K\r\n", pipe.Drain());
  EXPECT_TRUE(screen.Pending.empty());
  CloseScreen(screen, view, 10);
}

TEST(DisplayScreenTest, AVanishedTerminalTurnsTheDisplayOff) {
  auto* const before = signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  Screen screen = OnPipe(pipe);
  close(pipe.Read);
  pipe.Read = -1;
  TransferView view = SendView({"a"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 5), 0);
  DrawScreen(screen, view, 0);
  EXPECT_EQ(-1, screen.Fd);
  DrawScreen(screen, view, 1000);  // and stays off, harmlessly
  CloseScreen(screen, view, 1000);
  signal(SIGPIPE, before);
}

TEST(DisplayScreenTest, CloseEndsAViewThatWasNotEnded) {
  Pipe pipe;
  Screen screen = OnPipe(pipe);
  Columns = 80;
  TransferView view = SendView({"a", "b"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 100), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(view, MakeEvent(EventKind::Progress, 0, 60), 1000);
  CloseScreen(screen, view, 2000);
  EXPECT_EQ(
      (std::vector<std::string>{
          "file 1/2  a  60/100 bytes  incomplete", "file 2/2  b  not sent",
          "2 files, 1 incomplete, 1 not sent, 60 bytes in 0:02"}),
      Rows(pipe.Drain()));
}

// In a child of its own session with a pseudo-terminal as its controlling
// terminal: the screen opens on a line that is not that terminal, and
// stays off when the line is it.
TEST(DisplayScreenTest, OnlyATerminalThatIsNotTheLine) {
  const test::ChildOutcome outcome = test::RunInChild([] {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(10);
    const char* const slaveName = ptsname(master);
    if (slaveName == nullptr || setsid() < 0) _exit(11);
    const int slave = open(slaveName, O_RDWR);  // our controlling terminal
    if (slave < 0) _exit(12);
    int other[2];
    if (pipe(other) != 0) _exit(13);
    Line pipeLine;
    pipeLine.ReadFd = other[0];
    pipeLine.WriteFd = other[1];
    Screen screen;
    OpenScreen(pipeLine, screen);
    if (screen.Fd < 0) _exit(20);  // a terminal, not the line: on
    if (screen.Fd == slave || screen.Fd == other[1]) _exit(21);
    CloseScreen(screen, SendView({}), 0);
    Line ttyLine;
    ttyLine.ReadFd = slave;
    ttyLine.WriteFd = slave;
    OpenScreen(ttyLine, screen);
    if (screen.Fd >= 0) _exit(22);  // the line is our terminal: off
    Line writeOnly = pipeLine;
    writeOnly.WriteFd = slave;
    OpenScreen(writeOnly, screen);
    if (screen.Fd >= 0) _exit(23);
    _exit(0);
  });
  EXPECT_EQ(0, outcome.ExitCode);
}

TEST(DisplayScreenTest, AnOffScreenDoesNothing) {
  Screen screen;
  TransferView view = SendView({"a"});
  DrawScreen(screen, view, 0);
  ShowNotice(screen, "x");
  CloseScreen(screen, view, 0);
  EXPECT_EQ(-1, screen.Fd);
}

}  // namespace
}  // namespace vizave::display
