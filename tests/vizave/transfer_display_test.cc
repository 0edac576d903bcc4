// transfer_display_test.cc - the live display's lines and their timing.
#include "transfer_display.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave {
namespace {

// Checks the text of the display first and then when it is drawn. FileProgress records are filled
// by hand and the clock is passed in as nanoseconds, so rates and intervals come out exact without
// waiting. ProgressLine and LastLine give one line of text; DisplayFrame and DisplayEnd wrap such
// lines in terminal controls and note in DisplayState what was drawn and which files are finished.
// A frame therefore depends on the calls before it, and the order within a test matters.
constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kMilli = 1000000;

// Times and DoneBytes keep their defaults; tests that need a rate set them afterwards.
FileProgress File(const std::string& name, std::uint64_t seen,
                  std::uint64_t total, FileState state = FileState::Started) {
  FileProgress file;
  file.Name = name;
  file.State = state;
  file.SeenBytes = seen;
  file.TotalBytes = total;
  return file;
}

TEST(TransferDisplayTest, ShownNameKeepsTheTerminalSafe) {
  EXPECT_EQ("big.zip", ShownName("big.zip"));
  // Only the ESC is replaced, which is enough to leave the rest as plain text.
  EXPECT_EQ("a?[2Jb", ShownName("a\033[2Jb"));
  EXPECT_EQ("x??y?", ShownName("x\r\ny\x7f"));
  // The literal is split because the 1 would otherwise be taken into the hex escape.
  EXPECT_EQ("c?1m", ShownName("c\x9b"
                              "1m"));  // the 8-bit CSI
  // Replacement goes byte by byte, so one two-byte UTF-8 letter becomes two question marks.
  EXPECT_EQ("??", ShownName("\xc3\xa9"));
}

TEST(TransferDisplayTest, NumbersAndDurations) {
  EXPECT_EQ("file 2/5", FileNumber(2, 5));
  // A total of 0 means the batch size is not known, and the slash is left out.
  EXPECT_EQ("file 3", FileNumber(3, 0));
  // Hours appear only from 3600 seconds on and do not wrap into days; a negative time is shown as
  // zero.
  const std::pair<std::int64_t, const char*> rows[] = {
      {0, "0:00"},       {7, "0:07"},  {754, "12:34"},
      {3723, "1:02:03"}, {-5, "0:00"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : rows) EXPECT_EQ(text, Duration(seconds));
}

TEST(TransferDisplayTest, ProgressLine) {
  FileProgress file = File("big.zip", 524288, 1000000);
  file.StartNanos = 10 * kSecond;
  // 524288 bytes in 4 s: 131072 cps, 475712 left: 3 s.
  EXPECT_EQ("file 1/2  big.zip  524288/1000000 bytes  131072 cps  0:03 left",
            ProgressLine(file, 1, 2, 14 * kSecond, 80));
  // No time has passed since the start, so there is no rate to divide by and the time left is
  // shown as dashes.
  EXPECT_EQ("file 1/2  big.zip  524288/1000000 bytes  0 cps  -:-- left",
            ProgressLine(file, 1, 2, 10 * kSecond, 80));
  EXPECT_EQ("file 4  new.txt  starting",
            ProgressLine(File("new.txt", 0, 0), 4, 0, 0, 80));
}

TEST(TransferDisplayTest, LinesFitTheScreen) {
  const std::string name(200, 'n');
  FileProgress file = File(name, 1, 2);
  file.StartNanos = 0;
  // The limit is one column less than the width, so that the cursor stays on its row and a
  // carriage return can redraw it. At width 1 nothing is left to show.
  for (const int width : {80, 40, 132, 20, 1}) {
    const std::string line = ProgressLine(file, 1, 1, kSecond, width);
    EXPECT_LE(line.size(), static_cast<std::size_t>(width > 1 ? width - 1 : 0))
        << width;
    EXPECT_LE(LastLine(file, 1, 1, width).size(),
              static_cast<std::size_t>(width > 1 ? width - 1 : 0));
  }
  const std::string line = ProgressLine(file, 1, 1, kSecond, 80);
  EXPECT_EQ(79u, line.size());
  // The name is what gets cut, marked with a tilde; the counts after it stay whole.
  EXPECT_NE(std::string::npos, line.find("n~  1/2 bytes")) << line;
}

TEST(TransferDisplayTest, LastLines) {
  // SeenBytes and TotalBytes are 0 here, so the finished line must take its size from DoneBytes:
  // 300000 bytes from second 1 to second 11 give 30000 cps.
  FileProgress done = File("a.zip", 0, 0, FileState::Done);
  done.DoneBytes = 300000;
  done.StartNanos = kSecond;
  done.EndNanos = 11 * kSecond;
  // The last row is still in the Started state; a last line asked for then calls the file
  // incomplete.
  const FileProgress rows[] = {done, File("b", 0, 0, FileState::Skipped),
                               File("c", 0, 0, FileState::Failed),
                               File("d", 100, 900)};
  const char* const expected[] = {
      "file 1/4  a.zip  300000 bytes  complete in 0:10, 30000 cps",
      "file 2/4  b  skipped", "file 3/4  c  failed",
      "file 4/4  d  100/900 bytes  incomplete"};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(expected[i], LastLine(rows[i], i + 1, 4, 80));
}

TEST(TransferDisplayTest, FramesAreDrawnAtMostFourTimesASecond) {
  ProgressTracker tracker;
  tracker.Files.push_back(File("a", 100, 1000));
  DisplayState state;
  state.BatchFiles = 2;
  const std::string first = DisplayFrame(state, tracker, 0, 0);
  EXPECT_EQ("\rfile 1/2  a  100/1000 bytes  0 cps  -:-- left\033[K", first);
  tracker.Files[0].SeenBytes = 200;
  // The count has changed, so only the interval since the drawing at 0 holds this back. 249 ms is
  // still too soon, 250 ms is enough.
  EXPECT_EQ("", DisplayFrame(state, tracker, 100 * kMilli, 0));
  EXPECT_EQ("", DisplayFrame(state, tracker, 249 * kMilli, 0));
  EXPECT_NE("", DisplayFrame(state, tracker, 250 * kMilli, 0));
  // An unchanged line is not drawn again.
  state.DrawnAt = -kSecond;
  tracker.Files[0].StartNanos = 0;
  const std::string again = DisplayFrame(state, tracker, 2 * kSecond, 0);
  // Setting the last drawing back lifts the time limit, so at the same clock only the unchanged
  // text can make the frame empty.
  state.DrawnAt = -kSecond;
  EXPECT_EQ("", DisplayFrame(state, tracker, 2 * kSecond, 0)) << again;
}

TEST(TransferDisplayTest, EachEndedFileLeavesItsLineAtOnce) {
  ProgressTracker tracker;
  tracker.Files.push_back(File("a", 10, 10));
  DisplayState state;
  state.BatchFiles = 3;
  DisplayFrame(state, tracker, 0, 0);
  tracker.Files[0].State = FileState::Skipped;
  // Ended 1 ms after the last drawing: its last line is not held back.
  EXPECT_EQ("\rfile 1/3  a  skipped\033[K\r\n",
            DisplayFrame(state, tracker, kMilli, 0));
  // A file is over when the next one begins, said so or not.
  tracker.Files.push_back(File("b", 5, 50));
  // Neither b nor c has been drawn yet, so the next frame has to close b and start c in one
  // string. The skipped file a is not written again.
  tracker.Files.push_back(File("c", 0, 0));
  const std::string frame = DisplayFrame(state, tracker, kSecond, 0);
  EXPECT_EQ(
      "\rfile 2/3  b  5/50 bytes  incomplete\033[K\r\n"
      "\rfile 3/3  c  starting\033[K",
      frame);
  // Ending the display closes the file still open; the second call finds nothing open and returns
  // nothing.
  EXPECT_EQ("\rfile 3/3  c  0/0 bytes  incomplete\033[K\r\n",
            DisplayEnd(state, tracker));
  EXPECT_EQ("", DisplayEnd(state, tracker));
}

TEST(TransferDisplayTest, BytesNotYetOnTheLineAreNotDone) {
  for (const bool receiving : {false, true}) {
    ProgressTracker tracker;
    tracker.Receiving = receiving;
    tracker.Files.push_back(File("a", 70000, 100000));
    DisplayState state;
    const std::string frame = DisplayFrame(state, tracker, kSecond, 65536);
    // The last argument counts bytes held back. It is taken off only when sending: 70000 - 65536
    // leaves 4464, while a receiver's count stays at 70000.
    const std::string expected =
        receiving ? "70000/100000" : std::to_string(70000 - 65536) + "/100000";
    EXPECT_NE(std::string::npos, frame.find(expected)) << frame;
    // More held back than sz has counted is no negative count.
    state = DisplayState{};
    // The fresh state lets a second frame be drawn at the same clock. The blank before 0/100000
    // matters, since 70000/100000 also ends in those characters.
    EXPECT_NE(std::string::npos, DisplayFrame(state, tracker, kSecond, 1000000)
                                     .find(receiving ? "70000/" : " 0/100000"));
  }
}

}  // namespace
}  // namespace vizave
