// display_frame_test.cc - what reaches the terminal, and when.
#include "display/display_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave::display {
namespace {

// DisplayFrame records the time and text it drew, so FrameDue has to be asked before it for the
// same moment.
TEST(DisplayFrameTest, RedrawnAtMostFourTimesASecondAndOnlyWhenChanged) {
  TransferView view = SendView({"a", "b"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  DisplayState state;
  EXPECT_TRUE(FrameDue(state, view, 0));
  EXPECT_EQ("\rfile 1/2  a  0/1000 bytes  0 cps\033[K",
            DisplayFrame(state, view, 80, 0));
  NoteStreamed(view, 100, 100);
  const struct {
    std::int64_t Millis;
    bool Drawn;
  } rows[] = {{100, false}, {249, false}, {250, true}, {300, false}};
  // The first frame was drawn at 0, so 249 is too early and 250 is due. The empty frames at 100
  // and 249 must not restart the interval, and the one drawn at 250 makes 300 early again.
  for (const auto& row : rows) {
    EXPECT_EQ(row.Drawn, FrameDue(state, view, row.Millis)) << row.Millis;
    EXPECT_EQ(row.Drawn, !DisplayFrame(state, view, 80, row.Millis).empty())
        << row.Millis;
  }
  // Due, but the same text: not drawn again.
  TransferView still = SendView({"a"});
  ApplyEvent(still, MakeEvent(EventKind::Offered, 0, kUnknownSize), 0);
  DisplayState quiet;
  EXPECT_NE("", DisplayFrame(quiet, still, 80, 0));
  EXPECT_TRUE(FrameDue(quiet, still, 1000));
  EXPECT_EQ("", DisplayFrame(quiet, still, 80, 1000));
  // A new width is a new line.
  EXPECT_EQ("\rfile 1/1  starting\033[K", DisplayFrame(quiet, still, 20, 2000));
}

// A line may take one column less than the width: 79 at 80, and nothing at width 1.
TEST(DisplayFrameTest, LinesFollowTheWidthGivenEachTime) {
  TransferView view = SendView({std::string(60, 'n')});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 1000000), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  DisplayState state;
  std::int64_t now = 0;
  for (const int width : {100, 40, 132, 20, 1, 80}) {
    // A whole interval passes before each frame, or DisplayFrame would return nothing to measure.
    now += kRedrawMillis;
    NoteStreamed(view, static_cast<std::uint64_t>(now) * 10, now);
    const std::string frame = DisplayFrame(state, view, width, now);
    // An assertion, not an expectation: an empty frame must end the test here, since substr(1) on
    // it would throw.
    ASSERT_EQ("\r", frame.substr(0, 1));
    // The 4 bytes taken off are the leading CR and the three of the erase sequence ESC [ K.
    const std::string line = frame.substr(1, frame.size() - 4);
    EXPECT_LE(line.size(), static_cast<std::size_t>(width > 1 ? width - 1 : 0))
        << width << ": " << line;
  }
}

// Finished lines end in CR LF and stay on the screen; only the current file's line is left open
// for the next redraw.
TEST(DisplayFrameTest, EachFileLeavesItsLineInOrder) {
  TransferView view = SendView({"a", "b", "c", "d"});
  DisplayState state;
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 10), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  DisplayFrame(state, view, 80, 0);
  // Ended 1 ms after a redraw: its line is not held back, and the next
  // file's line follows at once.
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 0, FileEnd::Refused), 1);
  ApplyEvent(view, MakeEvent(EventKind::Offered, 2, 7), 1);  // b passed over
  EXPECT_TRUE(FrameDue(state, view, 1));
  EXPECT_EQ(
      "\rfile 1/4  a  refused\033[K\r\n"
      "\rfile 2/4  b  not sent\033[K\r\n"
      "\rfile 3/4  c  7 bytes  starting\033[K",
      DisplayFrame(state, view, 80, 1));
  // With the finished lines written, the usual interval holds again, counted from the frame at 1.
  EXPECT_FALSE(FrameDue(state, view, 2));
}

// The line of a file ended as CutShort names why the session stopped, which is known only once
// EndView is called.
TEST(DisplayFrameTest, ACutFileWaitsForTheReason) {
  TransferView view = SendView({"a", "b"});
  DisplayState state;
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, 100), 0);
  ApplyEvent(view, MakeEvent(EventKind::Started, 0, 0), 0);
  ApplyEvent(view, MakeEvent(EventKind::Progress, 0, 40), 0);
  DisplayFrame(state, view, 80, 0);
  ApplyEvent(view, MakeEvent(EventKind::Ended, 0, 40, FileEnd::CutShort), 10);
  // The interval is long past, yet nothing is due: drawing now would leave a line without its
  // reason.
  EXPECT_FALSE(FrameDue(state, view, 1000));
  EXPECT_EQ("", DisplayFrame(state, view, 80, 1000));
  // The reason releases everything held back in one frame: the cut file, the file never offered,
  // then the summary.
  EndView(view, StopReason::PeerCancelled, 1000);
  EXPECT_TRUE(FrameDue(state, view, 1000));
  EXPECT_EQ(
      "\rfile 1/2  a  40/100 bytes  incomplete: caller cancelled\033[K\r\n"
      "\rfile 2/2  b  not sent\033[K\r\n"
      "\r2 files, 1 incomplete, 1 not sent, 40 bytes in 0:01, stopped: caller "
      "cancelled\033[K\r\n",
      DisplayFrame(state, view, 80, 1000));
}

// An ended view is due even if nothing was drawn before, but once its summary is out no later call
// may repeat it.
TEST(DisplayFrameTest, TheEndIsWrittenOnce) {
  TransferView view = ReceiveView();
  DisplayState state;
  EndView(view, StopReason::None, 0);
  EXPECT_TRUE(FrameDue(state, view, 0));
  EXPECT_EQ("\r0 files, 0 bytes in 0:00\033[K\r\n",
            DisplayFrame(state, view, 80, 0));
  EXPECT_FALSE(FrameDue(state, view, 1000));
  EXPECT_EQ("", DisplayFrame(state, view, 80, 1000));
}

TEST(DisplayFrameTest, ANoticeStaysAndTheLineComesBack) {
  TransferView view = SendView({"a"});
  ApplyEvent(view, MakeEvent(EventKind::Offered, 0, kUnknownSize), 0);
  DisplayState state;
  DisplayFrame(state, view, 80, 0);
  EXPECT_EQ("\rrefused ZCOMMAND ?[2J\033[K\r\n",
            NoticeFrame(state, "refused ZCOMMAND \033[2J", 80));
  // Only 1 ms has passed and the text is unchanged, but the notice took the line's place, so
  // NoticeFrame makes the next redraw due at once.
  EXPECT_TRUE(FrameDue(state, view, 1));
  EXPECT_EQ("\rfile 1/1  a  starting\033[K", DisplayFrame(state, view, 80, 1));
}

}  // namespace
}  // namespace vizave::display
